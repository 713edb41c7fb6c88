import contextlib
import hashlib
import os
import pathlib
import subprocess
import sys
import tempfile
import time

import zorvlicences as z
from harness import check_memory, compare, report
from support import certificates
from support.http_servers import nginx
from support.lan import Lan

MIB = 1 << 20


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)


@contextlib.contextmanager
def silenced():
    """Keeps the console's progress lines out of the table."""
    with open(os.devnull, "w") as nowhere, open(os.dup(1)) as original:
        os.dup2(nowhere.fileno(), 1)
        try:
            yield
        finally:
            os.dup2(original.fileno(), 1)


def large_file(folder):
    target = folder / "large"
    with nginx("sendfile on;") as server:
        content = os.urandom(512 * MIB)
        url = server.publish("large", content)
        digest = hashlib.sha256(content).hexdigest()

        @silenced()
        def ours():
            z.zorvwget(url, str(target), hashhexa=digest)

        @silenced()
        def copy():
            z.zorvwget((server.root / "large").as_uri(), str(target), hashhexa=digest)

        def curl():
            run("curl", "-sf", "--noproxy", "*", "-o", target, url)
            run("openssl", "dgst", "-sha256", target)

        def remove():
            target.unlink(missing_ok=True)

        what = "`zorvwget` of 512 MiB with SHA-256"
        compare(what, ours, {"curl, then openssl": curl}, at_most=0.8, rounds=3, prepare=remove)
        # The digest is this machine's limit: receiving and writing are to hide behind it.
        limit = {"the digest alone": lambda: hashlib.sha256(content).digest()}
        compare(what, ours, limit, at_most=1.2, prepare=remove)
        compare("the same from a `file:` address", copy, limit, at_most=1.2, prepare=remove)
        remove()
        check_memory(what, f"import zorvlicences as z; z.zorvwget({url!r}, {str(target)!r}, hashhexa={digest!r})", 64)

        url = server.publish("limited", os.urandom(30 * MIB))
        with silenced():
            start = time.perf_counter()
            z.zorvwget(url, str(folder), limit_bandwidth=10)
            rate = 30 / (time.perf_counter() - start)
        report("a limit of 10 MB/s", f"{rate:.2f} MB/s", "within 10%", 9 <= rate <= 11)


def with_peer_cache(folder):
    """An agent whose peer cache keeps what it downloads from the origin, alone on its network."""
    # The origin sends as the one above does. Alone, the agent waits out each broadcast: here the settings record's
    # own 10 ms; an agent set up from its ini waits 200 ms, and the tests' a second, lest a busy machine look empty.
    with Lan(folder, origin="sendfile on;") as lan:
        agent, file = lan.agent(BroadcastTimeoutMS=10), lan.publish("large", 512 * MIB)

        def ours():
            agent.begin(file)
            agent.receive()

        def remove():
            for path in [*agent.cache.glob("*"), agent.folder / file.name]:
                path.unlink(missing_ok=True)

        limit = {"the digest alone": lambda: hashlib.sha256(file.content).digest()}
        compare("the same with the peer cache on", ours, limit, at_most=1.2, prepare=remove)


def small_files_at_once(folder):
    """Downloads from a slow server at once. The DLL's 2 GiB of address space is what they share there."""
    with nginx("limit_rate 2k;") as server:
        jobs = [(server.publish(str(i), data), hashlib.sha256(data).hexdigest()) for i, data in enumerate(os.urandom(4096) for _ in range(64))]
        # Python's thread stacks and the C library's arenas for each thread would hide what the downloads hold.
        code = f"""
import concurrent.futures, threading, zorvlicences as z
threading.stack_size(256 << 10)
with concurrent.futures.ThreadPoolExecutor({len(jobs)}) as pool:
    list(pool.map(lambda job: z.zorvwget(job[0], {str(folder)!r}, hashhexa=job[1]), {jobs!r}))
status = open('/proc/self/status').read()
print(*(int(status.split(name)[1].split()[0]) // 1024 for name in ('VmPeak:', 'VmHWM:')))
"""
        environment = {**os.environ, "MALLOC_ARENA_MAX": "1"}
        output = subprocess.run([sys.executable, "-c", code], env=environment, check=True, stdout=subprocess.PIPE, text=True).stdout
        address_space, resident = map(int, output.split()[-2:])
        what = "64 downloads of 4 KiB at once from a slow server, peak address space (resident)"
        report(what, f"{address_space} MiB ({resident} MiB)", "under 128 MiB", address_space < 128)


def small_files(folder):
    ca = certificates.path("ca.crt")
    with nginx("keepalive_requests 100000;", "server") as server:
        contents = [os.urandom(4096) for _ in range(1000)]
        files = {server.publish(str(i), data): hashlib.sha256(data).hexdigest() for i, data in enumerate(contents)}

        @silenced()
        def ours():
            for url, digest in files.items():
                z.zorvwget(url, str(folder), hashhexa=digest, verify_cert=ca)

        def curl():
            run("curl", "-sf", "--noproxy", "*", "--cacert", ca, "--output-dir", folder, "--remote-name-all", *files)

        def remove():
            for path in folder.iterdir():
                path.unlink()

        z.peercache_init("", str(folder / "none.ini"), interface_name="no-such-interface")
        compare("1,000 small https downloads through the process", ours, {"one curl call": curl}, prepare=remove)
        z.peercache_free()


def main():
    # Into memory, so that the disk does not set the pace.
    for measure in large_file, with_peer_cache, small_files_at_once, small_files:
        with tempfile.TemporaryDirectory(dir="/dev/shm") as folder:
            measure(pathlib.Path(folder))
