"""The libraries the disc tools need beyond Python's own, checked before anything is
imported, so that a missing one is told with the command that installs it."""
import importlib.util
import sys

# (module, PyPI's name, Debian's package)
LIBRARIES = (("PIL", "pillow", "python3-pil"), ("pycdlib", "pycdlib", "python3-pycdlib"))
# Python before 3.11 has no TOML reader of its own.
TOML = ("tomli", "tomli", "python3-tomli")


def missing():
    needed = list(LIBRARIES)
    if sys.version_info < (3, 11):
        needed.append(TOML)
    return [n for n in needed if importlib.util.find_spec(n[0]) is None]


def message(program, lacking):
    pip = " ".join(n[1] for n in lacking)
    if sys.platform == "win32":
        python = "py"  # python.org's launcher
    else:
        python = sys.executable if sys.executable and " " not in sys.executable else "python3"
    lines = [f"{program}: this Python ({sys.executable}, {sys.version.split()[0]}) lacks "
             f"{', '.join(n[1] for n in lacking)}. Install {'it' if len(lacking) == 1 else 'them'} with",
             f"    {python} -m pip install {pip}"]
    if sys.platform.startswith("linux"):
        lines += ["or, on Debian and Ubuntu,", f"    sudo apt install {' '.join(n[2] for n in lacking)}"]
    return "\n".join(lines + ["then start it again."])


def require(program):
    """Ends the program with the message when a library is missing."""
    if sys.version_info < (3, 8):
        sys.exit(f"{program}: Python {sys.version.split()[0]} is too old: the disc tools need Python 3.8 or later")
    lacking = missing()
    if lacking:
        sys.exit(message(program, lacking))
