"""What the Python tests share."""

import contextlib
import datetime
import os
import re
import subprocess
import sys
import textwrap

import pytest


def run_python(code, *arguments, env=None, check=True, timeout=120):
    """Runs code in a fresh interpreter, for what changes the process or needs its own command line."""
    result = subprocess.run(
        [sys.executable, "-c", textwrap.dedent(code), *map(str, arguments)],
        env={**os.environ, "PYTHONIOENCODING": "utf-8", **(env or {})},
        stdin=subprocess.DEVNULL,
        capture_output=True,
        encoding="utf-8",
        errors="replace",
        timeout=timeout,
    )
    assert not check or result.returncode == 0, result.stdout + result.stderr
    return result


def run_program(*command, stdin=b""):
    """The output of another program, which must succeed."""
    result = subprocess.run(list(map(str, command)), input=stdin, capture_output=True, timeout=120)
    assert result.returncode == 0, result.stdout + result.stderr
    return result.stdout


@contextlib.contextmanager
def raises(message, kind=Exception):
    """Expects exactly this class, and a message that starts with the text."""
    with pytest.raises(kind, match="^" + re.escape(message)) as caught:
        yield caught
    assert caught.type is kind


class GoneProxy:
    """Stands for an object of a peer that has gone: every attribute raises, so type tests that read one do too.

    Its str() still answers. The names asked for are kept, for counting the type tests.
    """

    def __init__(self, error=ConnectionError):
        self.error, self.asked = error, []

    def __getattribute__(self, name):
        object.__getattribute__(self, "asked").append(name)
        raise object.__getattribute__(self, "error")("the peer has gone")

    def __str__(self):
        return "gone"


def attributes_asked(proxy):
    return object.__getattribute__(proxy, "asked")


def sized(length, base=list):
    """A list or tuple subclass whose __len__ raises, when length is an exception class, or answers length."""

    class Sized(base):
        def __len__(self):
            if isinstance(length, type):
                raise length("no length")
            return length

    return Sized


class Point:
    """Converts as its as_dict() {"x": 1}; its str() is "a point"."""

    def as_dict(self):
        return {"x": 1}

    def __str__(self):
        return "a point"


class NoDate:
    """Passes the datetime test and holds 30 February; its str() is "gone"."""

    __class__ = datetime.datetime
    year, month, day, hour, minute, second = 2024, 2, 30, 0, 0, 0

    def __str__(self):
        return "gone"


class Month13(datetime.datetime):
    """A datetime whose month reads as 13; its str() is "gone"."""

    month = 13

    def __str__(self):
        return "gone"
