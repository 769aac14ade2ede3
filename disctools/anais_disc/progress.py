"""Progress lines: each module logs them to its own logger (logging.getLogger(__name__));
an entry point shows them on standard output, as plain lines."""
import logging
import sys


def show():
    """Shows the package's progress lines (INFO and above) on standard output."""
    handler = logging.StreamHandler(sys.stdout)
    handler.setFormatter(logging.Formatter("%(message)s"))
    logger = logging.getLogger(__package__)
    logger.addHandler(handler)
    logger.setLevel(logging.INFO)
