"""TOML files on every Python the kit runs on: tomllib from 3.11, the tomli package before
it (the kit carries Debian's beside anais_disc; in a checkout, python3-tomli or PyPI's)."""

try:
    import tomllib as _toml
except ModuleNotFoundError:  # Python 3.8 to 3.10
    try:
        import tomli as _toml
    except ModuleNotFoundError as e:
        raise ModuleNotFoundError(
            "reading conference.toml on this Python needs the tomli package: "
            "python3 -m pip install tomli (Debian and Ubuntu: apt install python3-tomli)",
            name="tomli") from e

TOMLDecodeError = _toml.TOMLDecodeError


def load(f):
    """The document of the binary file `f`."""
    return _toml.load(f)


def loads(text):
    return _toml.loads(text)
