import configparser
import contextlib
import hashlib
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import threading
import time

import pytest
import zorvlicences as z
from support import raises

OFFICE = {
    "name": "office",
    "global": {"verify_cert": "srv", "a": 1},
    "off": {"verify_cert": " TRUE "},
    "certificates": {"ca1": "signer PEM\n", "../ca2": "second"},
    "server_certificates": {"srv": "server PEM\n", "unused": "x"},
}


class Agent:
    """An installation folder and its settings file."""

    def __init__(self, base):
        self.base = base
        self.ini = base / "agent.ini"

    def files(self):
        found = (path for path in self.base.rglob("*") if path.is_file())
        return {path.relative_to(self.base).as_posix(): path.read_text("utf-8") for path in found}

    def paths(self, *names):
        return [str(self.base / name) for name in names]


@pytest.fixture
def agent(tmp_path):
    earlier = z.get_zorv_base_dir()
    agent = Agent(tmp_path)
    agent.ini.write_text("[global]\n")
    z.set_zorv_base_dir(str(tmp_path))
    z.set_zorv_configfilename(str(agent.ini))
    yield agent
    agent.ini.unlink(missing_ok=True)  # its name stays in force, and must give later tests no settings
    z.set_zorv_base_dir(earlier)


def apply(content, **options):
    configs = ["skipped", {"name": "Mine", "content": "{}"}, {"name": "mine", "content": content}]
    return z.apply_json_config_by_config_name(json.dumps(configs), "mine", **options)


def test_install_replace_and_remove(agent):
    os.utime(agent.ini, (1e9, 1e9))
    assert [z.install_json_config(json.dumps(OFFICE, indent=1))] == agent.paths("conf.d/office.json")
    assert agent.ini.stat().st_mtime > 1e9
    assert agent.files() == {
        "agent.ini": "[global]\n",
        "conf.d/office.json": json.dumps(OFFICE, separators=(",", ":")),
        "ssl/office-ca1.crt": "signer PEM\n",
        "ssl/office-_ca2.crt": "second",
        "ssl/server/office-srv.crt": "server PEM\n",
    }

    z.install_json_config(json.dumps({**OFFICE, "certificates": {"ca1": "renewed"}}))
    assert agent.files()["ssl/office-ca1.crt"] == "renewed"
    agent.ini.unlink()
    installed = agent.paths("conf.d/office.json", "ssl/office-ca1.crt", "ssl/server/office-srv.crt")
    assert z.remove_json_config("office") == installed
    assert agent.files() == {}
    assert z.remove_json_config("office") == []


@pytest.mark.parametrize(
    "config, name, priority, stored",
    [
        ({}, "default", -1, {"priority": 0}),
        ({"priority": 9}, "default", -1, {"priority": 9}),
        ({"priority": 9}, "other", 5, {"priority": 5}),
        ({"reposync": {"a": 1}}, "other", -1, {"repo-sync": '{"a":1}'}),
        ({"g": {"verify_cert": "x"}}, "other", -1, {"g": {"verify_cert": "x"}, "server_certificates": {}}),
    ],
)
def test_what_is_stored(agent, config, name, priority, stored):
    z.install_json_config(json.dumps(config), name, priority)
    assert json.loads(agent.files()[f"conf.d/{name}.json"]) == stored


def test_refused_installations_change_nothing(agent):
    z.install_json_config(json.dumps(OFFICE))
    before = agent.files()
    assert z.install_json_config("[]", "office") == z.install_json_config("{}") == ""
    for text, name, message in [
        ("", "office", "Empty json_config_data"),
        ("{", "office", "Bad json config data. Must be valid json dict"),
        ("{}", "../office", "Unsafe config name ../office"),
        ('{"name": ".."}', None, "Unsafe config name .."),
    ]:
        with raises(message, ValueError):
            z.install_json_config(text, name)
    with raises("Unsafe config name /"):
        z.remove_json_config("/")
    assert agent.files() == before


@contextlib.contextmanager
def unwritable(*paths):
    """Windows replaces no file that is open. On Linux, where root may do anything, no file can grow."""
    with contextlib.ExitStack() as undo:
        if sys.platform == "win32":
            for path in paths:
                undo.enter_context(open(path))
        else:
            import resource

            limits = resource.getrlimit(resource.RLIMIT_FSIZE)
            undo.callback(resource.setrlimit, resource.RLIMIT_FSIZE, limits)
            resource.setrlimit(resource.RLIMIT_FSIZE, (0, limits[1]))
        yield


def test_a_failed_write_keeps_what_was_there(agent):
    installed = z.install_json_config(json.dumps(OFFICE))
    before = agent.files()
    with unwritable(installed, agent.ini):
        assert z.install_json_config('{"certificates": {"ca1": "new"}}', "office") == ""
        with pytest.raises(Exception, match="^Unable to "):
            apply(OFFICE, cleanup_config=True)
    assert agent.files() == before


def test_a_file_in_the_place_of_a_folder_is_only_a_failed_write(agent):
    for name in "conf.d", "ssl":
        (agent.base / name).touch()
    assert z.install_json_config(json.dumps(OFFICE)) == ""
    assert apply(OFFICE) is True


@pytest.mark.windows_only("an open file cannot be deleted there")
def test_removal_lists_only_what_it_deleted(agent):
    with unwritable(z.install_json_config('{"certificates": {"a": "PEM"}}', "office")):
        assert z.remove_json_config("office") == agent.paths("ssl/office-a.crt")


def test_certificates_alone(agent):
    text, folder = json.dumps({**OFFICE, "certificates": {"ca1": "PEM"}}), agent.base / "own"
    assert z.install_json_config_certificates(text, "") == agent.paths("ssl/ca1.crt", "ssl/server/srv.crt")
    written = z.install_json_config_certificates(text, "server/x", str(folder))
    assert [os.path.dirname(path) for path in written] == agent.paths("own", "own/server")
    other_case = {"Certificates": {"c": "PEM"}, "global": {"Verify_Cert": "srv"}, "server_certificates": {"srv": "x"}}
    assert z.install_json_config_certificates(json.dumps(other_case), "") == []
    (folder / "blocked-ca1.crt").mkdir()
    assert z.install_json_config_certificates(text, "blocked", str(folder)) == agent.paths("own/server/blocked-srv.crt")
    for arguments, message in [
        ((text,), "No config_name"),
        (("[]", "a"), "Bad json data. Must be valid json dict"),
        ((text, "../a"), "Unsafe config name ../a"),
    ]:
        with raises(message):
            z.install_json_config_certificates(*arguments)


@pytest.mark.parametrize(
    "before, value, after",
    [
        ("a = 1\n", 1, None),
        ("a=2\n", 1, "a=1\n"),
        ("a=x\n", 0, "a=0\n"),
        ("a=True\n", True, None),
        ("a=x\n", False, "a=0\n"),
        ("a=1.50\n", 1.5, None),
        ("", 0.123456, "a=0.123456\n"),
        ("a=X\n", "x", "a=x\n"),
        ("", " x", "a=x\n"),
        ("a=x\n", " x", None),
        ("a = y\n", "y\t ", None),
        ("a=1\n", " ", "a=\n"),
        ("", "", "a=\n"),
        ("", ["x\n"], 'a=["x\\n"]\n'),
        ("a=1\n", None, ""),
        ("", None, None),
    ],
)
def test_values_are_written_when_they_differ(agent, before, value, after):
    agent.ini.write_text("; note\n[global]\n" + before)
    assert apply({"global": {"a": value}}) is (after is not None)
    assert agent.ini.read_text() == "; note\n[global]\n" + (before if after is None else after)


def test_sections_and_their_certificates(agent):
    agent.ini.write_text("[default_global]\n")
    own, kept = agent.paths("ssl/server/own.pem", "agent.ini")
    config = {
        "priority": 1,
        "global": {"Verify_Cert": "srv"},
        "reposync": {"verify_cert": "unknown", "a": 1},
        "own": {"verify_cert": own},
        "file": {"verify_cert": kept},
        "server_certificates": {"srv": "one", own: "two"},
    }
    assert apply(config) is True
    assert agent.files() == {
        "agent.ini": f"[default_global]\nVerify_Cert={agent.paths('ssl/server/srv.crt')[0]}\n\n[repo-sync]\na=1\n\n"
        f"[own]\nverify_cert={own}\n\n[file]\nverify_cert={kept}\n",
        "ssl/server/srv.crt": "one",
        "ssl/server/own.pem": "two",
    }
    assert apply(config) is False


def test_clean_up(agent):
    z.install_json_config(json.dumps(OFFICE))
    (agent.base / "ssl/kept.pem").touch()
    (agent.base / "ssl/OLD.CRT").touch()
    other = agent.base / "other.ini"
    other.write_text("[kept]\nk=1\n\n[global]\nold=1\n[default_global]\nold=2\n")
    config = {"global": {"a": 1, "verify_cert": agent.paths("ssl/OLD.CRT")[0]}, "certificates": {"new": "PEM"}}
    assert apply(config, cleanup_config=True, ini_filename=str(other)) is True
    assert other.read_text() == "[kept]\nk=1\n\n[global]\na=1\n"
    certificates = {name for name in agent.files() if "ssl" in name}
    assert certificates == {"ssl/kept.pem", "ssl/new.crt", "ssl/server/office-srv.crt"}


def test_refused_applications_change_nothing(agent):
    z.install_json_config(json.dumps(OFFICE))
    before = agent.files()
    for bad in {"a\nb": {}}, {"a]": {}}, {"g": {"a=b": 1}}, {"g": {"a\0": 1}}, {"g": {"a": "1\r[evil]"}}:
        with raises("Unsafe "):
            apply({**OFFICE, **bad}, cleanup_config=True)
    content = json.dumps(OFFICE, separators=(",", ":"))
    digest = hashlib.sha256(content.encode()).hexdigest()
    with raises(f"Bad json data. Expected configuration hash: {digest.upper()}, actual hash: {digest}"):
        apply(content, check_hash=digest.upper())
    with raises("Bad json confug data. Must be valid json dict"):
        apply("{")
    for text, message in ("{}", "Bad json data. Must be valid json array of dict"), ("[]", "Config name x not found"):
        with raises(message):
            z.apply_json_config_by_config_name(text, "x")
    assert agent.files() == before
    assert apply(OFFICE, check_hash=digest) is True


WRITER = """
import json, sys, zorvlicences as z
base, ini, section, rounds = sys.argv[1:]
z.set_zorv_base_dir(base)
print("ready", flush=True)
sys.stdin.readline()
for round in range(int(rounds)):
    content = json.dumps({section: {f"round{round}": round}})
    assert z.apply_json_config_by_config_name(json.dumps([{"name": "c", "content": content}]), "c", ini_filename=ini)
"""


@contextlib.contextmanager
def writers_at_once(agent, sections, rounds):
    """Processes that apply configurations to the settings file, each to a section of its own, starting at once."""
    writers = [
        subprocess.Popen(
            [sys.executable, "-c", WRITER, agent.base, agent.ini, section, str(rounds)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
        )
        for section in sections
    ]
    with contextlib.ExitStack() as stack:
        for writer in writers:
            stack.enter_context(writer)
            assert writer.stdout.readline() == "ready\n"
        for writer in writers:
            writer.stdin.write("go\n")
            writer.stdin.flush()
        yield writers
        outputs = [writer.communicate(timeout=300)[0] for writer in writers]
    assert [writer.returncode for writer in writers] == [0] * len(writers), outputs


def test_processes_that_apply_at_once_keep_each_others_values(agent):
    rounds, sections = 100, [f"writer{number}" for number in range(4)]
    with writers_at_once(agent, sections, rounds):
        pass
    ini = configparser.ConfigParser()
    ini.read_string(agent.ini.read_text())
    assert sorted(ini.sections()) == ["global", *sections]
    lost = {section: [n for n in range(rounds) if ini[section].get(f"round{n}") != str(n)] for section in sections}
    assert lost == {section: [] for section in sections}
    assert agent.files().keys() == {"agent.ini"}


def test_a_reader_beside_the_writers_finds_the_whole_file(agent):
    agent.ini.write_text("[global]\nzorvservice_port = 1234\n")
    reads, wrong = 0, []
    with writers_at_once(agent, ["writer0", "writer1"], 100) as writers:
        while reads < 3000 and any(writer.poll() is None for writer in writers):
            try:
                z.set_zorv_configfilename(str(agent.ini))
                if (port := z.get_zorvsettings()["ZorvservicePort"]) != 1234:
                    wrong.append(port)
            except Exception as error:
                wrong.append(str(error))
            reads += 1
    assert wrong == [] and reads > 10


def read_ini(path):
    ini = configparser.ConfigParser()
    ini.read_string(path.read_text())
    return ini


class Ticker:
    """A thread that notes the longest time that it had to wait to run again."""

    def __enter__(self):
        self.longest, self.running = 0.0, True
        self.thread = threading.Thread(target=self.tick)
        self.thread.start()
        return self

    def tick(self):
        while self.running:
            before = time.monotonic()
            time.sleep(0.002)
            self.longest = max(self.longest, time.monotonic() - before)

    def __exit__(self, *failure):
        self.running = False
        self.thread.join()


@contextlib.contextmanager
def lock_held(path):
    """Holds the lock of a settings file as its writers take it, and yields what lets it go."""
    with open(path, "a+") as file:
        if sys.platform == "win32":
            import ctypes
            import msvcrt
            from ctypes import wintypes

            class Overlapped(ctypes.Structure):
                _fields_ = [("internal", ctypes.c_void_p), ("internal_high", ctypes.c_void_p),
                            ("offset", wintypes.DWORD), ("offset_high", wintypes.DWORD), ("event", wintypes.HANDLE)]

            kernel32 = ctypes.WinDLL("kernel32", use_last_error=True)
            handle, position = wintypes.HANDLE(msvcrt.get_osfhandle(file.fileno())), Overlapped(offset_high=0x7FFFFFFE)
            assert kernel32.LockFileEx(handle, 3, 0, 1, 0, ctypes.byref(position)), ctypes.get_last_error()
            yield lambda: kernel32.UnlockFileEx(handle, 0, 1, 0, ctypes.byref(position))
        else:
            import fcntl

            fcntl.flock(file, fcntl.LOCK_EX)
            yield lambda: fcntl.flock(file, fcntl.LOCK_UN)


@pytest.fixture
def memory_folder(agent):
    """A folder in memory, where a flush ends at once. The writer flushes with the interpreter lock kept, and on a
    busy disk that alone can pause the other threads longer than the looks for a missing file did."""
    if not os.path.isdir("/dev/shm"):
        yield agent.base
        return
    with tempfile.TemporaryDirectory(dir="/dev/shm") as folder:
        yield pathlib.Path(folder)


def test_a_writer_lets_other_threads_run_while_it_waits_for_the_lock(memory_folder):
    hold, ini = 1.0, memory_folder / "agent.ini"
    ini.write_text("[global]\n")
    with lock_held(f"{ini}.lock") as release, Ticker() as ticker:
        # The timer's thread, like any other, runs only while the writer lets it.
        threading.Timer(hold, release).start()
        assert apply(json.dumps({"global": {"k": 1}}), ini_filename=str(ini)) is True
    assert ticker.longest < hold / 2
    assert read_ini(ini)["global"]["k"] == "1"


def test_readers_pass_over_a_lock_file_that_nobody_holds(memory_folder):
    """A lock file left over from a writer that ended gives no reason to look for a missing file again."""
    missing = memory_folder / "missing.ini"
    (memory_folder / "missing.ini.lock").touch()
    calls = {
        "set_zorv_configfilename": lambda: pytest.raises(Exception, z.set_zorv_configfilename, str(missing)),
        "zorvserver_logout": lambda: z.zorvserver_logout(str(missing)),
        "apply_json_config_by_config_name": lambda: apply(json.dumps({"global": {"k": 1}}), ini_filename=str(missing)),
    }
    pauses = {}
    for name, call in calls.items():
        with Ticker() as ticker:
            call()
        pauses[name] = ticker.longest
    # Before, each looked again for a second with the interpreter lock kept.
    assert {name: pause < 0.5 for name, pause in pauses.items()} == dict.fromkeys(calls, True), pauses
    assert read_ini(missing)["global"]["k"] == "1"


NOBODY = 65534
AS_NOBODY = r"""
import json, sys, zorvlicences as z
content = json.dumps({"global": {"k": 2}})
try:
    print(z.apply_json_config_by_config_name(json.dumps([{"name": "c", "content": content}]), "c", ini_filename=sys.argv[1]))
except Exception as error:
    print(error)
"""


@pytest.mark.linux_only("another account, through setpriv")
@pytest.mark.parametrize(
    "folder_owner, lock_file, answer",
    [
        # Root's leftover, beside a folder and a settings file that the account may write: it locks as well.
        (NOBODY, True, "True"),
        # Where the settings may only be read, the replacement fails at once.
        (0, True, "Unable to open {folder}/~"),
        (0, False, "Unable to change settings file {ini}: Unable to open {ini}.lock: Permission denied"),
    ],
)
def test_another_accounts_lock_file(folder_owner, lock_file, answer):
    with tempfile.TemporaryDirectory() as top:
        os.chmod(top, 0o755)
        folder = os.path.join(top, "settings")
        ini = os.path.join(folder, "agent.ini")
        os.mkdir(folder, 0o755)
        with open(ini, "w") as file:
            file.write("[global]\nk = 1\n")
        os.chmod(ini, 0o644)
        for path in folder, ini:
            os.chown(path, folder_owner, folder_owner)
        if lock_file:
            with open(ini + ".lock", "w"):
                pass
            os.chmod(ini + ".lock", 0o644)
        child = subprocess.run(
            ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", sys.executable, "-c", AS_NOBODY, ini],
            capture_output=True, text=True, timeout=60, cwd=top, env={**os.environ, "HOME": top},
        )
        assert child.stdout.startswith(answer.format(folder=folder, ini=ini)), (child.stdout, child.stderr)
        with open(ini) as file:
            assert ("k = 2" in file.read()) == (answer == "True")
