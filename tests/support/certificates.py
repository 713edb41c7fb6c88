"""The certificates and keys that the build has made; make_certificates.py lists them."""

import sys
from pathlib import Path

FOLDER = Path(sys.prefix + "-certificates")
PASSWORD = "secret"


def path(name):
    return str(FOLDER / name)


def read(*names):
    return b"".join((FOLDER / name).read_bytes() for name in names)
