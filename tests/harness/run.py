"""Runs tests as `python3 -m unittest -v ARGS` does, but a run whose tests all passed and
some were skipped (a missing tool, no root) ends with status 77, which ctest's
SKIP_RETURN_CODE shows as skipped; the reasons are listed at the end, and added to the
file that ANAIS_SKIPS names (one line a skip: test, reason), which tools/run_tests.sh
sums up.

    python3 -m harness.run test_module ...
    python3 -m harness.run discover -s tests/wine
"""
import os
import sys
import unittest

SKIPPED = 77


def skip_lines(result):
    return [f"{test.id() if hasattr(test, 'id') else test}: {reason}" for test, reason in result.skipped]


def main(argv):
    # -v after the discover command, which must come first.
    command = argv[:1] if argv[:1] == ["discover"] else []
    argv = [*command, "-v", *argv[len(command):]]
    result = unittest.main(module=None, argv=["python3 -m unittest", *argv], exit=False).result
    if not result.wasSuccessful():
        return 1
    if not result.skipped:
        return 0
    lines = skip_lines(result)
    print(f"\n{len(lines)} skipped:", *lines, sep="\n  ", file=sys.stderr)
    record = os.environ.get("ANAIS_SKIPS")
    if record:
        with open(record, "a", encoding="utf-8") as f:
            f.writelines(line + "\n" for line in lines)
    return SKIPPED


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
