"""Real agents, each in a network namespace of its own."""

import base64
import os
import pathlib
import subprocess
import sys
import textwrap
import time

import pytest
import zorvlicences as z
from support import raises
from support.lan import ORIGIN, SECRET, curl, curl_begin, curl_end, direct_args, wait_until

pytestmark = pytest.mark.linux_only("needs network namespaces")

PLAIN = ["pcoTryLastPeer", "pcoTryAllPeers", "pcoNoBanIP", "pcoHttpDirect"]


def test_a_file_leaves_the_origin_once(lan):
    first, second, stranger = lan.agent(), lan.agent(), lan.agent(secret="another")
    file, other, resumed, tiny = lan.publish("a"), lan.publish("b"), lan.publish("c"), lan.publish("tiny", 1000)
    for each in file, other, resumed:
        assert "wgsAlternateCopiedInCache" in first.fetch(each)
    assert "wgsAlternateGet" in second.fetch(file)
    assert "wgsAlternateLastPeer" in second.fetch(other)
    for step in "wgsAlternateLastPeer", "wgsAlternateFromCache":
        (second.folder / "c.part").write_bytes(resumed.content[:40000])
        steps = second.fetch(resumed)
        assert {step, "wgsResume"} <= set(steps) and "wgsAlternateReset" not in steps
    # The cache's copy is made of the bytes that the download kept and those that it received.
    assert second.cached(resumed).read_bytes() == resumed.content
    assert [lan.downloaders(each) for each in (file, other, resumed)] == [[first.ip]] * 3

    assert "wgsAlternateBroadcast" not in first.fetch(tiny) and not first.cached(tiny).exists()
    stranger.fetch(file)
    assert lan.downloaders(file) == [first.ip, stranger.ip]


def test_a_growing_file_is_shared(lan):
    first, second, file = lan.agent(), lan.agent(), lan.publish("slow", 4 << 20)
    first.begin(file)
    wait_until(lambda: first.has_begun(file))
    second.begin(file)
    first.finish(file), second.finish(file)
    assert lan.downloaders(file) == [first.ip]


def test_damaged_copies_cost_no_download(lan):
    first, second, file = lan.agent(), lan.agent(), lan.publish("a")
    first.fetch(file)
    first.cached(file).write_bytes(bytes(len(file.content)))
    assert "wgsAlternateReset" in second.fetch(file)
    assert "wgsAlternateReset" in first.fetch(file)
    first.cached(file).write_bytes(file.content[:5000])
    assert "wgsAlternateWrongSizeInCache" in first.fetch(file)
    assert first.cached(file).read_bytes() == file.content


@pytest.mark.parametrize("direct", [False, True])
def test_a_peer_that_dies_costs_no_download(lan, direct):
    first, second, file = lan.agent(), lan.agent(), lan.publish("slow", 4 << 20)
    first.begin(file)
    wait_until(lambda: first.has_begun(file))
    second.begin(file, f"try_local_peercache={direct}")
    wait_until(lambda: second.has_begun(file))
    first.process.kill()
    steps = second.finish(file)
    assert steps == [] if direct else {"wgsAlternateGet", "wgsGet"} <= set(steps)
    assert lan.downloaders(file).count(second.ip) == 1


def test_direct_addresses(lan):
    first, second = lan.agent(), lan.agent(Options=[*PLAIN, "pcoSelfSignedHttps", "pcoHttpReprDigest"])
    file = lan.publish("private")
    assert curl(first.machine, direct_args(first, file))[1:] == (401, b"401 Unauthorized - oreDirectRemoteUriFailed")
    direct = direct_args(first, file, "bearer_token='token'")
    assert direct["direct_uri"] == f"https://{first.ip}:8099/http/10.77.0.1/private"
    assert curl(first.machine, direct) == (0, 200, file.content)
    assert curl(first.machine, direct, "-r", "5-9") == (0, 206, file.content[5:10])
    assert curl(first.machine, direct, "-r", "300000-")[1] == 416
    assert curl(second.machine, direct)[1] == 403
    assert curl(first.machine, direct, "-X", "DELETE")[1] == 403
    assert curl(first.machine, {**direct, "direct_uri": direct["direct_uri"] + "2"})[1] == 403
    assert curl(first.machine, {**direct, "direct_bearer": direct["direct_bearer"][:-8]})[1] == 400

    direct = direct_args(second, file, "bearer_token='token'")
    head = curl(second.machine, direct, "-I")[2]
    assert b"Content-Length: 300000" in head
    assert b"Repr-Digest: sha-256=:%s:" % base64.b64encode(bytes.fromhex(file.digest)) in head
    assert curl(second.machine, direct) == (0, 200, file.content)
    assert lan.downloaders(file) == [first.ip]


SHRINKING = """
import os, socket, sys
ip, path, bearer, cached = sys.argv[1:]
connection = socket.socket()
connection.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 16)
connection.settimeout(10)
connection.connect((ip, 8099))
def ask(*headers):
    connection.sendall("\\r\\n".join([f"GET {path} HTTP/1.1", bearer, *headers, "", ""]).encode())
ask("Range: bytes=5-9")
received = b""
while len(received.partition(b"\\r\\n\\r\\n")[2]) < 5:
    received += connection.recv(1)
head, _, body = received.partition(b"\\r\\n\\r\\n")
print(head.split(b"\\r\\n")[0].decode(), body.hex(), flush=True)
ask()
received = connection.recv(1 << 16)
os.truncate(cached, 1 << 20)
while chunk := connection.recv(1 << 20):
    received += chunk
print(len(received))
"""


def test_a_cached_file_over_plain_http(lan):
    agent, file = lan.agent(Options=PLAIN), lan.publish("a", 16 << 20)
    agent.fetch(file)
    direct = direct_args(agent, file)
    assert curl(agent.machine, direct) == (0, 200, file.content)
    assert curl(agent.machine, direct, "-r", "16777210-")[1:] == (206, file.content[-6:])
    assert curl(agent.machine, direct, "-r", "16777216-")[1] == 416
    # On one connection: a range, then the whole file, which shrinks meanwhile and must end the answer early.
    path = direct["direct_uri"].split(":8099")[1]
    arguments = agent.ip, path, direct["direct_bearer"], agent.cached(file)
    result = agent.machine.run(sys.executable, "-c", SHRINKING, *arguments)
    ranged, whole = result.stdout.decode().splitlines()
    assert ranged == f"HTTP/1.1 206 Partial Content {file.content[5:10].hex()}"
    assert int(whole) < len(file.content)


def test_wrong_direct_bytes_never_arrive_whole(lan):
    agent, file = lan.agent(), lan.publish("a")
    file.digest = "0" * 64
    code, _, body = curl(agent.machine, direct_args(agent, file))
    assert code != 0 and len(body) < len(file.content)
    assert not list(agent.cache.iterdir())


LATE_ORIGIN = """
import http.server, pathlib, sys, time
folder, shortfall = pathlib.Path(sys.argv[1]), int(sys.argv[3])
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def do_GET(self):
        content = (folder / self.path.lstrip("/")).read_bytes()
        if "Range" in self.headers:
            print("ranged", flush=True)
            time.sleep(3)
        self.send_response(200)
        self.send_header("Content-Length", str(len(content) - (shortfall if self.command == "HEAD" else 0)))
        self.end_headers()
        if self.command == "GET":
            self.wfile.write(content[: len(content) // 2])
            self.wfile.flush()
            time.sleep(2)
            self.wfile.write(content[len(content) // 2 :])
    do_HEAD = do_GET
    def log_message(self, *_):
        pass
server = http.server.ThreadingHTTPServer((sys.argv[2], 8080), Handler)
print("ready", flush=True)
server.serve_forever()
"""


def late_origin(lan, name, shortfall=0, size=300_000):
    """A file from an origin that answers a ranged GET late with the whole file, pauses halfway through each body,
    and announces to HEAD `shortfall` bytes fewer than GET sends."""
    file = lan.publish(name, size)
    origin = lan.hub.keep([*lan.hub.enter, sys.executable, "-c", LATE_ORIGIN, lan.folder / "www", ORIGIN, str(shortfall)])
    assert origin.stdout.readline() == "ready\n"
    file.url = f"http://{ORIGIN}:8080/{name}"
    return origin, file


def test_a_reader_never_gets_the_old_start_of_a_download_that_starts_over(lan):
    agent = lan.agent()
    origin, file = late_origin(lan, "late")
    (agent.folder / "late.part").write_bytes(bytes(40000))
    direct = direct_args(agent, file)
    agent.begin(file)
    # The origin answers the resume with the whole file, once the reader has come.
    assert origin.stdout.readline() == "ranged\n"
    assert curl(agent.machine, direct) == (0, 200, file.content)
    assert "wgsResume" in agent.finish(file)


@pytest.mark.parametrize("resume", [False, True])
def test_a_reader_never_gets_a_whole_answer_of_the_length_that_head_announced(lan, resume):
    agent = lan.agent()
    _, file = late_origin(lan, "longer", shortfall=300_000, size=600_000)
    part = agent.folder / "longer.part"
    if resume:
        part.write_bytes(bytes(40000))
    direct = direct_args(agent, file)
    agent.begin(file)
    # Halfway through the body, which is as long as HEAD announced the whole file to be.
    wait_until(lambda: part.exists() and part.stat().st_size >= 300_000)
    code, status, body = curl(agent.machine, direct)
    assert (code, status) != (0, 200) or body == file.content
    assert ("wgsResume" in agent.finish(file)) == resume


@pytest.mark.parametrize("kept", [0, 60_000])
def test_a_direct_reader_gets_no_byte_that_the_digest_has_not_vouched_for(lan, kept):
    agent, file = lan.agent(), lan.publish("slow-ranges", 3 << 20)
    part = agent.folder / f"{file.name}.part"
    if kept:
        part.write_bytes(os.urandom(kept))  # not the file's bytes
    direct = direct_args(agent, file)
    agent.begin(file)
    wait_until(lambda: part.exists() and part.stat().st_size > kept + 100_000)
    ranges = [(0, 99), (kept + 50_000, kept + 50_099)]
    readers = [curl_begin(agent.machine, direct, "-r", f"{first}-{last}") for first, last in ranges]
    answers = [curl_end(reader) for reader in readers]
    if kept:
        # The resume fails its digest, which ends every answer that it has begun.
        assert [code for code, _, _ in answers] == [18, 18]
    else:
        assert answers == [(0, 206, file.content[first : last + 1]) for first, last in ranges]
    assert ("wgsResume" in agent.finish(file)) == bool(kept)
    assert agent.cached(file).read_bytes() == file.content


# Without room in the cache there is no verified copy to move to.
@pytest.mark.parametrize("room", [True, False])
def test_readers_move_to_a_verified_copy_or_end_when_the_caller_has_the_file(lan, room):
    agent, file = lan.agent(**({} if room else {"CacheTempMaxMB": 1})), lan.publish("slow-handed-over", 6 << 20)
    direct = direct_args(agent, file)
    agent.begin(file)
    wait_until(lambda: agent.has_begun(file))
    reader = curl_begin(agent.machine, direct, "--limit-rate", "512K")
    # Its first byte came while the download was still under way, so it reads the partial file.
    first = os.read(reader.stdout.fileno(), 1)
    assert agent.has_begun(file), "the download ended before the reader began"
    agent.receive()
    # The caller may do what it likes with its file, once the download has returned it.
    with open(agent.folder / file.name, "r+b") as handed_over:
        handed_over.write(bytes(len(file.content)))
    code, status, body = curl_end(reader)
    body = first + body
    if room:
        assert (code, status, body) == (0, 200, file.content)
    else:
        assert code == 18 and status == 200 and 0 < len(body) < len(file.content)
        assert body == file.content[: len(body)] and not agent.cached(file).exists()


def test_the_local_hop(lan):
    agent, file = lan.agent(), lan.publish("private")
    options = "try_local_peercache=True, bearer_token='token'"
    once = "progress_callback=lambda *_, calls=[]: calls.append(1) or 1 / (len(calls) - 1)"
    with raises("ZeroDivisionError", RuntimeError):
        agent.fetch(file, f"{options}, {once}")
    assert agent.fetch(file, options) == []
    assert agent.cached(file).exists() and lan.downloaders(file) == [agent.ip]


def test_the_limits_of_the_cache(lan):
    agent = lan.agent(CacheTempMaxMB=1, BroadcastTimeoutMS=1)
    files, big = [lan.publish(name, 400_000) for name in "abc"], lan.publish("big", 1 << 20)
    foreign = agent.cache / "thumbnails.cache"
    foreign.write_bytes(bytes(2 << 20))
    os.utime(foreign, (0, 0))
    agent.fetch(files[0]), agent.fetch(files[1])
    os.utime(agent.cached(files[1]), (0, time.time() - 60))
    agent.fetch(files[2], "try_local_peercache=True")
    agent.fetch(big)
    assert curl(agent.machine, direct_args(agent, big))[1] == 413
    assert set(agent.cache.iterdir()) == {foreign, agent.cached(files[0]), agent.cached(files[2])}

    os.utime(agent.cached(files[0]), (0, time.time() - 11 * 60))
    agent.init(CacheTempMaxMin=10)
    assert agent("z.peercache_start()")
    assert set(agent.cache.iterdir()) == {foreign, agent.cached(files[2])}


ABUSE = """
import os, socket, sys
ip, path, bearer = sys.argv[1:]
for size in [0, 1, 243, 244, 245, 60000] * 20:
    socket.socket(type=socket.SOCK_DGRAM).sendto(os.urandom(size), (ip, 8099))
def ask(text):
    connection = socket.create_connection((ip, 8099))
    connection.sendall(text)
    return connection
for text, status in [(os.urandom(99), 400), (b"GET / HTTP/1.1", 403),
                     (b"GET / HTTP/1.1\\r\\nAuthorization: Bearer " + b"A" * 326, 403),
                     (b"GET / HTTP/1.1\\r\\n" + bearer.encode(), 403)]:
    assert ask(text + b"\\r\\n\\r\\n").recv(12) == b"HTTP/1.1 %d" % status
held = [ask(f"GET {path} HTTP/1.1\\r\\n{bearer}\\r\\n\\r\\n".encode()) for _ in range(32)] + [ask(b"GE")]
print({connection.recv(12) for connection in held[:-1]}, flush=True)
sys.stdin.read()
"""


def test_abuse_leaves_the_agent_serving(lan):
    first, second = lan.agent(Options=PLAIN, LimitClientCount=99), lan.agent(Options=PLAIN)
    file = lan.publish("a", 16 << 20)
    first.fetch(file)
    direct = direct_args(first, file)
    for machine, status in (first.machine, 200), (lan.machine(), 403):
        abuser = machine.keep([*machine.enter, sys.executable, "-c", ABUSE, first.ip, "/http/10.77.0.1/a", direct["direct_bearer"]])
        assert abuser.stdout.readline() == f"{{b'HTTP/1.1 {status}'}}\n"
    second.fetch(file)
    assert lan.downloaders(file) == [first.ip]
    assert first("z.peercache_free()")


IDLE = """
import socket, sys, time
connections = [socket.create_connection((sys.argv[1], 8099)) for _ in range(int(sys.argv[2]))]
print("connected", flush=True)
start = time.monotonic()
for connection in connections:
    connection.settimeout(max(0.1, 20 - (time.monotonic() - start)))
    try:
        assert connection.recv(1) == b""
    except (TimeoutError, ConnectionError):
        pass
print(f"{time.monotonic() - start:.1f}", flush=True)
"""


def test_idle_connections_are_no_load_and_soon_closed(lan):
    first, second, file = lan.agent(), lan.agent(), lan.publish("a")
    first.fetch(file)
    machine = lan.machine()
    idle = machine.keep([*machine.enter, sys.executable, "-c", IDLE, first.ip, "40"])
    assert idle.stdout.readline() == "connected\n"
    assert "wgsAlternateGet" in second.fetch(file)
    assert lan.downloaders(file) == [first.ip]
    closed_after = float(idle.stdout.readline())
    print(f"idle connections closed after {closed_after} s")
    assert closed_after < 10


def test_start_rekey_and_free_leave_nothing_behind(lan):
    # Otherwise the request made with the wrong secret would get its sender banned.
    first, second = lan.agent(RejectInstablePeersMin=0), lan.agent(secret="", start=False)
    file, slow = lan.publish("a"), lan.publish("slow", 3 << 20)
    first.fetch(file)
    sockets = "sum('socket' in os.path.realpath(f'/proc/self/fd/{n}') for n in os.listdir('/proc/self/fd'))"
    resources = f"len(os.listdir('/proc/self/task')), {sockets}"
    before = second(resources)
    assert second("z.peercache_start()") is False and direct_args(second, file) is None
    second.init(secret="stale")
    assert second("z.peercache_set_secret('00')") is None
    assert second("z.peercache_start()")

    rekey = f"z.peercache_set_secret({SECRET.encode().hex()!r})"
    second.fetch(slow, f"progress_callback=lambda *_, done=[]: done or done.append({rekey})")
    assert second("z.interfaces_cache_flush() or z.peercache_status()")["interface"] == f"{second.ip}:8099"
    with raises("secret is not hexadecimal", RuntimeError):
        second("z.peercache_set_secret('zz')")
    assert "wgsAlternateSuccess" in second.fetch(file)
    assert second("z.peercache_free()")
    wait_until(lambda: second(resources) == before)

    endless = lan.publish("slow-endless", 32 << 20)
    direct = direct_args(first, endless)
    first.machine.keep([*first.machine.enter, "curl", "-sk", "--noproxy", "*", "-H", direct["direct_bearer"], direct["direct_uri"]])
    wait_until(lambda: len(list(first.cache.iterdir())) == 2)
    first.process.stdin.close()
    assert first.process.wait(20) == 0
    assert list(first.cache.iterdir()) == [first.cached(file)]


def test_the_threads_are_named(lan):
    agent, file = lan.agent(), lan.publish("slow", 8 << 20)
    names = agent.thread_names()
    assert names.count("PeerCache") == 2 and "udp-PeerCache" in names
    direct = direct_args(agent, file)
    agent.machine.keep([*agent.machine.enter, "curl", "-sk", "--noproxy", "*", "-o", "/dev/null", "-H", direct["direct_bearer"], direct["direct_uri"]])
    wait_until(lambda: "direct-1" in agent.thread_names())


def test_without_a_process():
    assert z.localpeercache_args("http://host/file", "0" * 64) is None
    for call in z.peercache_start, lambda: z.peercache_set_secret("00"):
        with raises("Peercache not initialized"):
            call()
    with raises("secret can not be empty"):
        z.peercache_set_secret("")


@pytest.mark.parametrize("cause, reason", [("interface", ""), ("a file", "a file has that name"), ("the system", "No such file or directory")])
def test_a_failed_start_logs_its_reason(tmp_path, cause, reason):
    """As the owner of the namespace, the agent logs into its base directory."""
    (tmp_path / "file").write_text("")
    folder = tmp_path / "file" / "cache" if cause == "a file" else pathlib.Path("/proc/none/cache")
    (tmp_path / "agent.ini").write_text(f"[global]\npackages_cache_dir = {folder}\n")
    code = """
        import sys, zorvlicences as z
        z.set_zorv_base_dir(sys.argv[1])
        z.peercache_init("", sys.argv[1] + ("/none.ini" if sys.argv[2] == "interface" else "/agent.ini"), sys.argv[4], sys.argv[3])
        print(z.peercache_start())
    """
    interface = "no-such-interface" if cause == "interface" else "v0"
    python = [sys.executable, "-c", textwrap.dedent(code), tmp_path, cause, interface, SECRET]
    command = ["unshare", "--map-root-user", "--net", "sh", "-c", 'ip link add v0 type veth peer name v1 && ip addr add 10.9.9.9/24 dev v0 && ip link set v1 up && ip link set v0 up && exec "$@"', "-", *python]
    command.append("--loglevel_peercache=debug")
    assert subprocess.run(command, capture_output=True, text=True, check=True).stdout.split()[-1] == "False"
    log = (tmp_path / "log" / "peercache.log").read_text()
    if cause == "interface":
        reason = "THttpPeerCache.Create: impossible to find the [no-such-interface] network interface"
    else:
        # Each folder, and the system's reason.
        assert log.count(reason) == 2 and f"; {folder / 'permanent'}: " in log, log
        reason = f"THttpPeerCache.Create: no cache defined ({folder / 'temp'}: "
    assert f"StartPeerCache raised EHttpPeerCache ({reason}" in log, log
