"""Drives the Windows DLL from a test that runs on Linux, beside Linux programs. Mark it `drives_wine`."""

import contextlib
import os
import pathlib
import subprocess
import textwrap

ROOT = pathlib.Path(__file__).parents[2]
STAGE = ROOT / "build" / "stage-win32"


def path(linux_path):
    """The name under which Windows programs see a Linux path."""
    return "Z:" + os.path.abspath(linux_path).replace("/", "\\")


@contextlib.contextmanager
def start(program, *arguments, env=None, under=(), own_wine=False):
    """Gives the Popen of a Windows program, with three text pipes, and ends it with the block.

    Arguments and values of `env` that are path objects are translated. `under` is a command prefix, such as
    nsenter with its options. With it, or with `own_wine`, the program has a fresh Wine to itself: a registry and
    a drive C that it may change, and a server, which makes the sockets, in its own namespaces.
    """

    def text(value):
        return path(value) if isinstance(value, os.PathLike) else str(value)

    environment = {**os.environ, "PYTHONIOENCODING": "utf-8"}
    environment.update((name, text(value)) for name, value in (env or {}).items())
    if under or own_wine:
        environment.pop("ZORV_WINE", None)
    with subprocess.Popen(
        [*map(str, under), ROOT / "scripts" / "wine", program, *map(text, arguments)],
        env=environment,
        stdin=subprocess.PIPE,
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        encoding="utf-8",
        errors="replace",
    ) as process:
        try:
            yield process
        finally:
            process.terminate()


def start_python(code, *arguments, **options):
    """As `start`, for code that runs in the Windows interpreter while the test goes on."""
    return start(STAGE / "python.exe", "-u", "-c", textwrap.dedent(code), *arguments, **options)


def run_python(code, *arguments, check=True, timeout=300, **options):
    """As `support.run_python`, in the Windows interpreter. The options are those of `start`."""
    with start_python(code, *arguments, **options) as process:
        stdout, stderr = process.communicate(timeout=timeout)
    assert not check or process.returncode == 0, stdout + stderr
    return subprocess.CompletedProcess(process.args, process.returncode, stdout, stderr)
