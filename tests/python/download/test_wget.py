"""zorvwget against a server that does what each test tells it to, right or wrong."""

import contextlib
import hashlib
import os
import pathlib
import random
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import pytest
import zorvlicences as z
from support import raises, run_python
from support.http_servers import answer, scripted

CONTENT = random.Random(1).randbytes(100_000)
DIGEST = hashlib.sha256(CONTENT).hexdigest()
WHOLE = answer(200, CONTENT)
CHUNKED = b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"


def only_the_file(request):
    return answer(404) if request.path.endswith(".sha256") else WHOLE


def part_of(target):
    return pathlib.Path(f"{target}.part")


def rest_from(start):
    return answer(206, CONTENT[start:], f"Content-Range: bytes {start}-99999/100000")


@pytest.mark.parametrize(
    "reply, message",
    [
        ([], "closed the connection without an answer"),
        ([b"HTTP/1.1 200 OK\r\nContent-Le"], "closed before its end"),
        ([WHOLE[:70_000]], "closed before its end"),
        ([CHUNKED + b"5\r\nhello\r\n"], "closed before its end"),
        ([CHUNKED + b"5\r\nhello\r\nxyz\r\n"], "Bad answer"),
        ([b"SSH-2.0\r\n\r\n"], "Bad answer"),
        (answer(200, b"x", *["Filler: " + "x" * 1000] * 66), "headers are too large"),
        (answer(200, b"x", "Filler: " + "x" * 300_000), "headers are too large"),
        (answer(200, b"x", "Content-Length: 2"), "Bad answer"),
        (rest_from(0), "range that was not asked for"),
        (answer(302, b"", "Location: /again"), "/file failed as 302 Found"),
        (answer(302, b"", "Location: file:///etc/passwd"), "Cannot follow the redirection"),
        (answer(404, b"page"), r"^THttpClientSocket.WGet: 127.0.0.1:\d+/file failed as 404 Not Found"),
    ],
    ids=lambda value: value if isinstance(value, str) else "",
)
def test_a_bad_answer_leaves_nothing(road, target, reply, message):
    target.write_bytes(b"stale")
    stats = []
    with scripted(lambda _: reply) as server, pytest.raises(Exception, match=message):
        z.zorvwget(server.url + "/file", str(target), stats=stats)
    assert os.listdir(target.parent) == []
    assert stats[0]["size"] == -1


def test_redirections_are_counted_and_the_error_page_is_shown(road, target):
    with scripted(lambda _: answer(302, b"page", "Location: /again")) as server, pytest.raises(Exception) as error:
        z.zorvwget(server.url, str(target), hashhexa=DIGEST)
    assert len(server.requests) == {"plain": 5, "process": 6}[road]
    assert str(error.value).endswith({"plain": "302 Found\r\npage", "process": "302 Found"}[road])


@pytest.mark.parametrize("received, kept", [(20_000, []), (40_000, ["file.bin.part"])])
def test_a_stall_times_out_and_keeps_what_is_worth_resuming(road, target, received, kept):
    def stall(_):
        yield answer(200, CONTENT[:received], length=len(CONTENT))
        server.ended.wait()

    with scripted(stall) as server, pytest.raises(Exception, match="timed out"):
        z.zorvwget(server.url, str(target), hashhexa=DIGEST, connect_timeout=700)
    assert os.listdir(target.parent) == kept


@pytest.mark.parametrize(
    "start, to_range, ranges",
    [
        (CONTENT[:40_000], rest_from(40_000), ["bytes=40000-"]),
        (b"x" * 40_000, WHOLE, ["bytes=40000-"]),
        (b"x" * 40_000, rest_from(40_000), ["bytes=40000-", None]),
        (CONTENT + b"x", None, [None]),
    ],
    ids=["resumed", "range ignored", "stale start", "too long"],
)
def test_resumes_to_the_right_file(road, target, start, to_range, ranges):
    part_of(target).write_bytes(start)
    with scripted(lambda request: to_range if request.headers["Range"] else WHOLE) as server:
        assert z.zorvwget(server.url, str(target), hashhexa=DIGEST.upper()) == str(target)
    assert target.read_bytes() == CONTENT and not part_of(target).exists()
    assert [request.headers["Range"] for request in server.requests if request.method == "GET"] == ranges


LARGE = random.Random(2).randbytes(5 << 20)
LARGE_DIGEST = hashlib.sha256(LARGE).hexdigest()


def pieces(data, seed):
    """Cuts data at random, so that framing falls anywhere in what the client receives at once."""
    cut, at = random.Random(seed), 0
    while at < len(data):
        size = cut.randint(1, 300_000)
        yield data[at : at + size]
        at += size


def large(request):
    if request.path.endswith(".sha256"):
        return answer(404)
    start = int(request.headers["Range"][6:-1]) if request.headers["Range"] else 0
    return answer(206, LARGE[start:], f"Content-Range: bytes {start}-{len(LARGE) - 1}/{len(LARGE)}") if start else answer(200, LARGE)


@pytest.mark.parametrize(
    "reply",
    [
        large,
        lambda _: [CHUNKED + b"".join(b"%x\r\n%s\r\n" % (len(piece), piece) for piece in pieces(LARGE, 3)) + b"0\r\n\r\n"],
        lambda _: [b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", *pieces(LARGE, 4)],
    ],
    ids=["length", "chunked", "until closed"],
)
def test_a_body_larger_than_the_ring_arrives_whole_however_it_is_framed(road, target, reply):
    with scripted(reply) as server:
        z.zorvwget(server.url + "/file", str(target), hashhexa=LARGE_DIGEST)
    assert target.read_bytes() == LARGE


@pytest.mark.linux_only("a limit on the size of files stands in for the full disk")
def test_a_full_disk_fails_the_download_and_keeps_what_was_written_for_a_resume(target):
    code = """
        import resource, sys, zorvlicences as z
        resource.setrlimit(resource.RLIMIT_FSIZE, (3 << 20, 3 << 20))
        z.zorvwget(*sys.argv[1:3], hashhexa=sys.argv[3])
    """
    with scripted(large) as server:
        assert "File too large" in run_python(code, server.url + "/file", target, LARGE_DIGEST, check=False).stderr
        assert part_of(target).read_bytes() == LARGE[: 3 << 20] and not target.exists()
        z.zorvwget(server.url + "/file", str(target), hashhexa=LARGE_DIGEST)
    assert target.read_bytes() == LARGE
    assert [request.headers["Range"] for request in server.requests if request.method == "GET"] == [None, "bytes=3145728-"]


@pytest.mark.linux_only("a limit on the size of files stands in for the full disk")
def test_a_file_copy_stops_reading_when_its_writer_fails(tmp_path, target):
    code = """
        import pathlib, resource, sys, zorvlicences as z
        resource.setrlimit(resource.RLIMIT_FSIZE, (2 << 20, 2 << 20))
        assert z.zorvwget(pathlib.Path(sys.argv[1]).as_uri(), sys.argv[2]) is None
        with open("/proc/self/io") as counts:
            print(dict(line.split(": ") for line in counts.read().splitlines())["rchar"])
    """
    source = tmp_path / "source.bin"
    with source.open("wb") as sparse:
        sparse.truncate(1 << 30)
    read = int(run_python(code, source, target).stdout)
    assert read < 64 << 20 and not target.exists()


def test_refuses_a_shifted_range_and_resumes_only_with_a_digest(road, target):
    part_of(target).write_bytes(b"x" * 40_000)
    with scripted(lambda request: rest_from(39_000) if request.headers["Range"] else only_the_file(request)) as server:
        with raises("The server sent a range that was not asked for"):
            z.zorvwget(server.url, str(target), hashhexa=DIGEST)
        assert part_of(target).read_bytes() == b"x" * 40_000
        z.zorvwget(server.url, str(target))
    assert target.read_bytes() == CONTENT


def test_checks_the_digest(road, target):
    with scripted(only_the_file) as server:
        for name in "md5", "sha1", "sha256", "sha384", "sha512":
            digest = hashlib.new(name, CONTENT).hexdigest()
            known = road == "process" or len(digest) <= 64
            wrong = "0" * len(digest)
            with pytest.raises(Exception, match=rf"hash failure \({digest} vs {wrong}\)" if known else "Unknown hexa"):
                z.zorvwget(server.url, str(target), hashhexa=wrong)
            assert os.listdir(target.parent) == []
        with raises(f"Unknown hexa hash {'0' * 48}. Neither md5, sha1 or sha256"):
            z.zorvwget(server.url, str(target), hashhexa="0" * 48)


@pytest.mark.parametrize(
    "sidecar, checked",
    [(b"0" * 64 + b"  file\n", True), (b"<html>", False), (CONTENT, False)],
    ids=["digest", "page", "file"],
)
def test_the_process_asks_the_server_for_a_digest(process, target, sidecar, checked):
    with scripted(lambda request: answer(200, sidecar) if request.path == "/file.sha256" else WHOLE) as server:
        with raises("THttpClientSocket.WGet") if checked else contextlib.nullcontext():
            z.zorvwget(server.url + "/file", str(target))
        assert target.exists() != checked
        assert z.zorvwget(f"{DIGEST}@{server.url}/file", str(target), hashhexa="0" * 32) == str(target)


def test_a_name_from_the_url_stays_in_the_folder(target):
    names = {"a%20b.txt?c/d": "a b.txt", "dir/": "index", "a%2Fb": "ab"}
    names |= {"..%5Cx": "..x", "a%00b": "ab", "%2e%2e": "index", "caf%E9": "caf\ufffd"}
    bystander = part_of(target.parent)
    bystander.write_bytes(b"mine")
    with scripted(lambda request: answer(404 if request.path == "/missing" else 204)) as server:
        for address, name in names.items():
            assert z.zorvwget(f"{server.url}/{address}", str(target.parent)) == str(target.parent / name)
        with raises("THttpClientSocket.WGet"):
            z.zorvwget(server.url + "/missing", str(target.parent))
    assert sorted(os.listdir(target.parent)) == sorted(set(names.values())) and bystander.exists()


def test_credentials_go_only_where_they_belong(road, target):
    with scripted(only_the_file) as server:
        with_user = server.url.replace("//", "//me:p%40ss@")
        for url, token in (server.url, "token"), (server.url, None), (with_user, None):
            z.zorvwget(url, str(target.parent), hashhexa=DIGEST, bearer_token=token)
        with raises("Invalid character in the Authorization header"):
            z.zorvwget(server.url, str(target), hashhexa=DIGEST, bearer_token="a\r\nX: y")
        with raises(server.url.replace("//", "//me:***@") + "/a\r\nX: y is not a valid URL"):
            z.zorvwget(with_user + "/a\r\nX: y", str(target))
    sent = [request.headers["Authorization"] for request in server.requests]
    assert sent == ["Bearer token", None, "Basic bWU6cEBzcw=="]
    assert len({request.port for request in server.requests}) == {"plain": 3, "process": 1}[road]


def test_the_audit_callback_is_refused_unless_it_can_be_called(road, target):
    audit = []
    z.set_wget_audit_callback(lambda *values: audit.append(values))
    for value in 5, "print":
        with raises("Callback must be None or callable"):
            z.set_wget_audit_callback(value)
    with scripted(only_the_file) as server:
        z.zorvwget(server.url + "/file", str(target), hashhexa=DIGEST)
    z.set_wget_audit_callback(None)
    assert len(audit) == 1


def test_reports_progress_statistics_and_audit(road, target):
    progress, stats, audit = [], [], []
    z.set_wget_audit_callback(lambda *values: audit.append(values) or 1 / 0)
    with scripted(only_the_file) as server:
        url = server.url.replace("//", "//me:pw@") + "/file"
        for _ in range(2):
            z.zorvwget(url, str(target), hashhexa=DIGEST, stats=stats, progress_callback=lambda *a: progress.append(a))
        z.set_wget_audit_callback(None)
        z.zorvwget(url, str(target), hashhexa=DIGEST)

    assert len(server.requests) == 1
    assert (100_000, 100_000, "file") in [(received, total, text) for received, total, _, text in progress]
    assert [(entry["url"], entry["size"]) for entry in stats] == [(url, 100_000)] * 2
    assert [values[2:4] for values in audit] == [(url, 100_000)] * 2 and 0 < audit[0][4] <= audit[0][5]
    if road == "plain":
        assert stats[1]["source"] == "Direct" and audit[1][:2] == ("Default", "127.0.0.1")
        assert progress[-1][3] == "file already available - sha256 of"
    else:
        assert [entry["source"] for entry in stats] == [values[0] for values in audit] == ["Default", "AlreadyExisting"]
        assert stats[0]["steps"] == ["wgsUrlFile", "wgsFileName", "wgsFromScratch", "wgsNewStream", "wgsGet"]
        steps = '["wgsUrlFile","wgsFileName","wgsAlreadExisting"]'
        assert progress[-1][3] == f"{url.replace(':pw', ':***')} {DIGEST} (using AlreadyExisting) Debug steps:{steps}"


def test_the_progress_callback_can_stop_a_stalled_download(road, target):
    calls = []

    def stop(received, *_):
        calls.append(received)
        if calls.count(1000) == 2:
            raise KeyError("enough")

    def script(request):
        yield WHOLE if request.path == "/next" else answer(200, CONTENT[:1000], length=len(CONTENT))
        server.ended.wait()

    with scripted(script) as server:
        with raises("KeyError: 'enough'"):
            z.zorvwget(server.url, str(target), hashhexa=DIGEST, progress_callback=stop)
        assert z.zorvwget(server.url + "/next", str(target), hashhexa=DIGEST)


def test_ctrl_c_stops_a_slow_download_without_a_callback_and_keeps_its_part(target):
    code = """
        import os, signal, sys, threading, time, zorvlicences as z
        url, target, digest = sys.argv[1:]

        def interrupt():
            while not os.path.exists(target + ".part") or os.path.getsize(target + ".part") < 50_000:
                time.sleep(0.05)
            signal.raise_signal(signal.SIGINT)

        threading.Thread(target=interrupt, daemon=True).start()
        try:
            z.zorvwget(url, target, hashhexa=digest)
        except KeyboardInterrupt:
            print("interrupted")
    """

    def script(request):
        yield answer(200, CONTENT[:50_000], length=len(CONTENT))
        for start in range(50_000, len(CONTENT), 1000):
            time.sleep(0.05)
            yield CONTENT[start : start + 1000]

    with scripted(script) as server:
        result = run_python(code, server.url, target, DIGEST)
    assert result.stdout.splitlines()[-1] == "interrupted"
    kept = part_of(target).read_bytes()
    assert not target.exists() and 50_000 <= len(kept) < len(CONTENT) and CONTENT.startswith(kept)


@pytest.mark.linux_only("forks")
def test_a_child_forked_after_a_download_downloads_and_exits(target):
    code = """
        import os, signal, sys, time, zorvlicences as z
        url, target, digest = sys.argv[1:]
        z.zorvwget(url, target, hashhexa=digest)
        time.sleep(0.1)  # the takers' threads wait for the next download again
        child = os.fork()
        if child == 0:
            signal.alarm(30)  # a child that waits for threads it does not have dies of it
            z.zorvwget(url, target + ".child", hashhexa=digest)
            sys.exit()
        print(os.waitstatus_to_exitcode(os.waitpid(child, 0)[1]))
    """
    with scripted(only_the_file) as server:
        result = run_python(code, server.url + "/file", target, DIGEST)
    assert result.stdout.splitlines()[-1] == "0"
    assert pathlib.Path(f"{target}.child").read_bytes() == CONTENT


def test_two_downloads_never_share_a_partial_file(target):
    def intrude(*_):
        with pytest.raises(Exception, match="being written by another download"):
            z.zorvwget(server.url, str(target))

    with scripted(only_the_file) as server:
        z.zorvwget(server.url, str(target), progress_callback=intrude)
    assert target.read_bytes() == CONTENT


def test_a_partial_file_that_was_replaced_is_neither_published_nor_deleted(target, tmp_path):
    def replace(*_):
        if not (tmp_path / "moved").exists():
            part_of(target).rename(tmp_path / "moved")
            part_of(target).write_bytes(b"another's start")

    with scripted(only_the_file) as server, pytest.raises(Exception, match="replaced during the download"):
        z.zorvwget(server.url, str(target), hashhexa=DIGEST, progress_callback=replace)
    assert not target.exists() and part_of(target).read_bytes() == b"another's start"


@pytest.fixture
def shared_folder():
    """A folder that the unprivileged account 65534 owns, and that it may reach."""
    folder = pathlib.Path(tempfile.mkdtemp())
    folder.chmod(0o755)
    os.chown(folder, 65534, 65534)
    yield folder
    shutil.rmtree(folder)


def as_nobody(*command, **options):
    subprocess.run(["setpriv", "--reuid", "65534", "--regid", "65534", "--clear-groups", *command], check=True, **options)


@pytest.mark.linux_only("plants with a second account")
@pytest.mark.parametrize("plant", ["link", "dangling link", "own start"])
def test_no_other_account_steers_the_partial_file(road, tmp_path, shared_folder, plant):
    secret = tmp_path / "secret"
    secret.write_bytes(b"root only")
    secret.chmod(0o600)
    part = shared_folder / "file.bin.part"
    if plant == "link":
        as_nobody("ln", "-s", secret, part)
    elif plant == "dangling link":
        as_nobody("ln", "-s", tmp_path / "made", part)
    else:
        as_nobody("sh", "-c", 'cat > "$0" && chmod 666 "$0"', part, input=CONTENT[:40_000])
    with scripted(only_the_file) as server:
        assert z.zorvwget(server.url + "/file.bin", str(shared_folder), hashhexa=DIGEST) == str(shared_folder / "file.bin")
    assert secret.read_bytes() == b"root only" and secret.stat().st_mode & 0o777 == 0o600
    assert not (tmp_path / "made").exists()
    result = (shared_folder / "file.bin").lstat()
    assert stat.S_ISREG(result.st_mode) and (result.st_uid, result.st_nlink) == (0, 1)
    assert result.st_mode & 0o777 == 0o666 & ~current_umask()
    assert (shared_folder / "file.bin").read_bytes() == CONTENT and not part.exists()
    # Nothing of the planted file was taken over, not even a right start.
    assert [request.headers["Range"] for request in server.requests if request.method == "GET"] == [None]


@pytest.mark.linux_only("plants with a second account")
def test_another_accounts_right_file_at_the_target_is_downloaded_anew(road, shared_folder):
    target = str(shared_folder / "file.bin")
    as_nobody("sh", "-c", 'cat > "$0" && chmod 666 "$0"', target, input=CONTENT)
    with scripted(only_the_file) as server:
        assert z.zorvwget(server.url + "/file.bin", target, hashhexa=DIGEST) == target
    result = (shared_folder / "file.bin").lstat()
    assert (result.st_uid, result.st_nlink) == (0, 1) and (shared_folder / "file.bin").read_bytes() == CONTENT
    assert [request.method for request in server.requests if request.path == "/file.bin"].count("GET") == 1


@pytest.mark.linux_only("Wine makes no links")
@pytest.mark.parametrize("digest", ["", DIGEST], ids=["plain", "digest"])
def test_a_download_through_an_own_link_replaces_where_it_leads(road, tmp_path, target, digest):
    real = tmp_path / "real.bin"
    real.write_bytes(b"old")
    target.symlink_to(real)
    with scripted(only_the_file) as server:
        assert z.zorvwget(server.url + "/file.bin", str(target), hashhexa=digest) == str(target)
        assert target.is_symlink() and real.read_bytes() == CONTENT
        with raises("THttpClientSocket.WGet"):
            z.zorvwget(server.url + "/missing", str(target), hashhexa="0" * 64)
    # As a plain file would be, what it leads to is gone; the link stays.
    assert target.is_symlink() and os.readlink(target) == str(real)
    assert sorted(os.listdir(tmp_path)) == ["téléchargé"] and os.listdir(target.parent) == ["file.bin"]


@pytest.fixture
def foreign_owner_volume(tmp_path):
    """A FUSE mount that gives every file made through it another owner, as FAT, some shares and NFS do."""
    (tmp_path / "disk").mkdir()
    (tmp_path / "mount").mkdir()
    subprocess.run(["bindfs", "--force-user=65534", "--force-group=65534", tmp_path / "disk", tmp_path / "mount"], check=True)
    try:
        yield tmp_path / "mount"
    finally:
        subprocess.run(["fusermount", "-u", tmp_path / "mount"], check=True)


@pytest.mark.linux_only("mounts with bindfs")
def test_a_volume_that_gives_new_files_another_owner_still_downloads(road, foreign_owner_volume):
    target = foreign_owner_volume / "file.bin"
    with scripted(only_the_file) as server:
        assert z.zorvwget(server.url + "/file.bin", str(target), hashhexa=DIGEST) == str(target)
        assert target.read_bytes() == CONTENT and target.stat().st_uid == 65534
        # A partial file there has the owner that every new file there gets, so it counts as this account's.
        part_of(target).write_bytes(CONTENT[:40_000])
        target.unlink()
        assert z.zorvwget(server.url + "/file.bin", str(target), hashhexa=DIGEST) == str(target)
    assert target.read_bytes() == CONTENT and not part_of(target).exists()


@pytest.mark.linux_only("mounts with bindfs and switches to another account")
def test_an_ordinary_account_downloads_onto_a_volume_whose_files_it_may_not_reopen(shared_folder):
    """The volume shows its files as root's with the rights of a new file: one that nobody made and may write through
    the handle that made it, but not open for writing again."""
    (shared_folder / "disk").mkdir(mode=0o777)
    (shared_folder / "disk").chmod(0o777)
    mount = shared_folder / "mount"
    mount.mkdir()
    subprocess.run(["bindfs", "--force-user=0", "--force-group=0", shared_folder / "disk", mount], check=True)
    target = mount / "file.bin"
    try:
        with scripted(only_the_file) as server:
            download = "import sys, zorvlicences as z; print(z.zorvwget(*sys.argv[1:3], hashhexa=sys.argv[3]))"
            as_nobody(sys.executable, "-c", download, server.url + "/file.bin", target, DIGEST, stdout=subprocess.PIPE)
        assert target.read_bytes() == CONTENT and not part_of(target).exists()
    finally:
        subprocess.run(["fusermount", "-u", mount], check=True)


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


def test_eight_threads_download_while_the_process_is_replaced(process, tmp_path):
    together = threading.Barrier(8)

    def script(request):
        together.wait(60)
        return answer(200, request.path.encode() * 20_000)

    def download(number):
        for turn in range(3):
            name, stats, texts = f"{number}-{turn}", [], set()
            content = f"/{name}".encode() * 20_000
            path = z.zorvwget(
                f"{server.url}/{name}",
                str(tmp_path),
                hashhexa=hashlib.md5(content).hexdigest(),
                stats=stats,
                progress_callback=lambda *values: texts.add(values[3]),
            )
            assert pathlib.Path(path).read_bytes() == content and stats[0]["url"].endswith(name)
            assert all(name in text for text in texts)

    with scripted(script) as server, ThreadPoolExecutor(8) as pool:
        results = [pool.submit(download, number) for number in range(8)]
        while not all(result.done() for result in results):
            assert z.peercache_status()["running"] is False
            assert z.peercache_free()
            z.peercache_init("", str(tmp_path / "none.ini"), interface_name="no-such-interface")
        for result in results:
            result.result()


def test_the_interpreter_can_end_during_a_download(tmp_path):
    code = """
        import sys, threading, time, zorvlicences as z
        class Slow:
            def __del__(self, sleep=time.sleep):
                sleep(1)
        started, slow = threading.Event(), Slow()
        z.peercache_init("", sys.argv[2] + "/none.ini", interface_name="no-such-interface")
        # With globals of its own, the callback does not keep `slow` alive.
        callback = eval("lambda *_: started.set()", {"started": started})
        options = {"hashhexa": "0" * 32, "progress_callback": callback}
        threading.Thread(target=z.zorvwget, args=sys.argv[1:], kwargs=options, daemon=True).start()
        started.wait()
    """

    def stall(_):
        yield WHOLE[:1000]
        server.ended.wait()

    with scripted(stall) as server:
        run_python(code, server.url, tmp_path)


def test_the_process_has_the_settings_of_its_file(tmp_path):
    assert z.peercache_status() is None and z.peercache_free() is False
    assert z.peercache_init("identity", str(tmp_path / "none.ini"), "secret", "no-such-interface") is True
    status = z.peercache_status()
    assert z.peercache_free() is True and z.peercache_status() is None
    assert (status["running"], status["interface"]) == (False, "")
    assert (status["settings"]["Uuid"], status["settings"]["InterfaceName"]) == ("identity", "no-such-interface")


def test_a_new_secret_must_be_hexadecimal(process):
    for secret in "zz", "abc", "0x00", "00 ":
        with raises("secret is not hexadecimal", ValueError):
            z.peercache_set_secret(secret)
    assert z.peercache_set_secret("0aF9") is None


@pytest.mark.linux_only("Windows has no variable that moves the log folder")
def test_the_console_shows_the_source_and_no_log_shows_a_secret(tmp_path):
    code = """
        import sys, zorvlicences as z
        z.zorvwget(sys.argv[1], sys.argv[2], bearer_token="t0ken")
        z.peercache_init("", sys.argv[2] + "/none.ini", interface_name="no-such-interface")
        z.zorvwget(sys.argv[1], sys.argv[2], bearer_token="t0ken")
    """
    with scripted(only_the_file) as server:
        url = server.url.replace("//", "//me:pa55word@")
        options = "--loglevel=debug", "--loglevel_peercache=trace"
        output = run_python(code, url, tmp_path, *options, env={"XDG_STATE_HOME": str(tmp_path)}).stdout
    output += next(tmp_path.glob("*.log")).read_text()
    assert 'Default\nSteps: ["wgsUrlFile","wgsFileName","wgsHashed",' in output
    assert "Execute http://me:***@" in output and "zorvwget(http://me:***@" in output
    assert "debug TZorvWgetPrintHook.Create context=0\n" in output
    assert "pa55word" not in output and "t0ken" not in output


@pytest.mark.linux_only("Windows has no variable that moves the log folder")
def test_the_log_names_the_thread_state_that_takes_the_lock_back(tmp_path):
    code = """
        import sys, zorvlicences as z
        z.peercache_init("", sys.argv[2] + "/none.ini", interface_name="no-such-interface")
        z.zorvwget(sys.argv[1], sys.argv[2], hashhexa=sys.argv[3], try_local_peercache=True)
    """
    with scripted(only_the_file) as server:
        run_python(code, server.url, tmp_path, DIGEST, "--loglevel=debug", env={"XDG_STATE_HOME": str(tmp_path)})
    log = next(tmp_path.glob("*.log")).read_text()
    lines = [re.sub(r"^\S+\s+\d+\s+\S+\s", "", line) for line in log.splitlines()]
    state = next(line for line in lines if line.startswith("zorvwget PyEval_SaveThread()=")).rpartition("=")[2]
    assert int(state, 16) != 0
    restored, done = lines.index(f"zorvwget PyEval_RestoreThread({state})"), "zorvwget PyEval_RestoreThread done"
    assert restored + 1 == lines.index(done) < [line.startswith("zorvwget(") for line in lines].index(True)


def test_copies_a_file_url(tmp_path, target):
    source = tmp_path / "a source.bin"
    source.write_bytes(CONTENT)
    url = source.as_uri()
    assert z.zorvwget(url, str(target), hashhexa=DIGEST) == str(target) and target.read_bytes() == CONTENT
    assert z.zorvwget(url + ".missing", str(target)) is None and target.exists()
    with pytest.raises(Exception, match=rf"hash failure \({DIGEST} vs {'0' * 64}\)"):
        z.zorvwget(url, str(target), hashhexa="0" * 64)
    assert os.listdir(target.parent) == []
    with raises(f"ZorvWget {url}: destination filename is empty"):
        z.zorvwget(url)
    for same in str(source).upper(), str(target.parent / ".." / source.name):
        with raises("ZorvWget: Source and destination are the same"):
            z.zorvwget(url, same, hashhexa="0" * 64)
    assert source.read_bytes() == CONTENT
    # Larger than a slot, it is written and digested on threads of their own.
    source.write_bytes(LARGE)
    assert z.zorvwget(url, str(target), hashhexa=LARGE_DIGEST) == str(target) and target.read_bytes() == LARGE
