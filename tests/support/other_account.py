"""An unprivileged account that plants links, files and folders where the module writes, or swaps them in."""

import contextlib
import os
import shutil
import signal
import stat
import subprocess
import tempfile
import textwrap
from pathlib import Path

UID = 65534
AS_OTHER = ["setpriv", f"--reuid={UID}", f"--regid={UID}", "--clear-groups"]

# Swaps two names in one step, so that neither is ever missing.
EXCHANGE = """
import ctypes, os, sys
libc = ctypes.CDLL(None, use_errno=True)
folder = os.open(sys.argv[1], os.O_RDONLY | os.O_DIRECTORY)
first, second = sys.argv[2].encode(), sys.argv[3].encode()
print(flush=True)
while True:
    libc.renameat2(folder, first, folder, second, 2)
"""

# Turns every temporary file of the module into a link to the target, as soon as it is created.
LINK_TEMPORARY_FILES = """
import ctypes, os, struct, sys
libc = ctypes.CDLL(None, use_errno=True)
folder, target = sys.argv[1], sys.argv[2]
events = libc.inotify_init()
libc.inotify_add_watch(events, folder.encode(), 0x100)
print(flush=True)
while True:
    data, position = os.read(events, 65536), 0
    while position < len(data):
        length = struct.unpack_from("iIII", data, position)[3]
        name = data[position + 16 : position + 16 + length].rstrip(b"\\0").decode()
        position += 16 + length
        path = os.path.join(folder, name)
        if name.endswith(".tmp") and not os.path.islink(path):
            try:
                os.unlink(path)
                os.symlink(target, path)
            except OSError:
                pass
"""


def run(*command):
    """Runs a command as the other account."""
    subprocess.run([*AS_OTHER, *map(str, command)], check=True, stdin=subprocess.DEVNULL)


def give(path):
    """Hands an existing file or folder to the other account."""
    os.chown(path, UID, UID, follow_symlinks=False)
    return path


@contextlib.contextmanager
def arena():
    """A folder that both accounts can reach, unlike pytest's, with one the other owns and one it must not see."""
    root = Path(tempfile.mkdtemp(prefix="accounts-"))
    try:
        root.chmod(0o755)
        (root / "theirs").mkdir()
        give(root / "theirs")
        (root / "private").mkdir(mode=0o700)
        (root / "private" / "secret").write_text("root only")
        (root / "private" / "secret").chmod(0o600)
        yield root
    finally:
        shutil.rmtree(root)


def untouched(root):
    """Whether the private folder holds its one file as it was."""
    secret = root / "private" / "secret"
    info = secret.lstat()
    return (
        os.listdir(root / "private") == ["secret"]
        and secret.read_text() == "root only"
        and (info.st_uid, stat.S_IMODE(info.st_mode)) == (0, 0o600)
    )


@contextlib.contextmanager
def meddling(script, *arguments):
    """Runs a loop of the other account's beside the block, and ends it by its id. Both share one processor,
    so that the loop, woken by what the module does, runs before the module's next step."""
    processor = min(os.sched_getaffinity(0))
    child = subprocess.Popen(
        ["taskset", "-c", str(processor), *AS_OTHER, "/usr/bin/python3", "-c", textwrap.dedent(script)]
        + list(map(str, arguments)),
        stdin=subprocess.DEVNULL,
        stdout=subprocess.PIPE,
    )
    own = os.sched_getaffinity(0)
    try:
        assert child.stdout.readline() == b"\n", "the other account's loop did not start"
        os.sched_setaffinity(0, {processor})
        yield child
        assert child.poll() is None, "the other account's loop stopped early"
    finally:
        os.sched_setaffinity(0, own)
        child.send_signal(signal.SIGKILL)
        child.wait()
