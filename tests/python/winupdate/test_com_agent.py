"""The shipped DLL, with a COM server in the agent's place and a registry of its own."""

import pytest
from support import wine

pytestmark = pytest.mark.drives_wine

SCRIPT = r"""
    import functools, pathlib, sys, winreg
    from zorvlicences import zorvwua as wua
    sys.path.append(sys.argv[1])
    import com_server
    from update_agent import Agent, Object, Update, configure

    def registry(key, name):
        return winreg.QueryValueEx(winreg.OpenKey(winreg.HKEY_LOCAL_MACHINE, key), name)

    agent, folder, calls = Agent(), pathlib.Path("C:/agent"), []
    for name in ["Microsoft.Update.Session", "Microsoft.Update.UpdateColl"]:
        com_server.register(name, functools.partial(agent.create, name))
    agent.updates = [Update("a", "1", Title="Mise à jour"), Update("b", "2")]
    folder.mkdir()
    configure(wua, folder, scan_service="WSUS", allowed_kbs="KB1")

    assert wua.scan_updates_status() == {"installed": 0, "pending": 1, "discarded": 1}
    assert agent.updates[1].IsHidden is True and agent.searcher.ServerSelection == 1
    record = wua.stored_updates()[0]
    assert (record["title"], record["changetime"]) == ("Mise à jour", "2024-03-12T17:00:00"), record
    assert (record["max_download_size"], record["uninstallation_impact"]) == (5_000_000_000, None), record

    wua.set_search_progress_callback(lambda percent, seconds, done: done)
    try:
        wua.scan_updates_status()
        raise AssertionError("the search went on")
    except Exception as error:
        assert str(error) == "Stop requested" and agent.job.aborted, error

    wua.set_search_progress_callback(lambda *progress: False)
    wua.set_install_progress_callback(lambda *progress: calls.append(progress))
    assert wua.install_updates() == ["a_1"], wua.stored_zorvwua_status()
    assert calls == [(0, 1, 100, 40)] and wua.summary_status()["installed"] == 1, wua.summary_status()
    results = r"SOFTWARE\Microsoft\Windows\CurrentVersion\WindowsUpdate\Auto Update\Results\Install"
    assert registry(results, "LastError") == (0, winreg.REG_DWORD)

    Object.failures["BeginSearch"] = 0x80070643
    assert wua.install_updates() == []
    assert wua.stored_zorvwua_status()["last_error"] == '0x80070643 "Fatal error" Agent'

    Object.failures["BeginSearch"] = 0x800B0100
    wua.install_updates()
    assert wua.stored_zorvwua_status()["last_error"] == '0x800b0100 "TRUST_E_NOSIGNATURE" Agent'

    policies = r"SOFTWARE\Policies\Microsoft\Windows\WindowsUpdate"
    service = r"SYSTEM\CurrentControlSet\services\wuauserv"
    wua.disable_ms_windows_update_service()
    assert registry(policies, "WUServer") == ("http://127.0.0.1:8098", winreg.REG_SZ)
    assert registry(policies + r"\AU", "NoAutoUpdate") == (1, winreg.REG_DWORD)
    with wua.PyWuaContextManager(proxy_cmd=f'"{sys.executable}" -c "import time; time.sleep(300)"'):
        assert registry(service, "Start")[0] == 3
    assert registry(service, "Start")[0] == 4
    wua.enable_ms_windows_update_service()
    assert registry(service, "Start")[0] == 2
    try:
        registry(policies, "WUServer")
    except FileNotFoundError:
        print("done")
    wua.free_instance()
"""


def test_scan_install_and_policies():
    result = wine.run_python(SCRIPT, wine.ROOT / "tests" / "support", own_wine=True)
    assert result.stdout.strip() == "done" and "Traceback" not in result.stderr, result.stdout + result.stderr


# The scripted agent behind COM, and a web server for the folder "www" beside the installation.
SERVED = r"""
    import functools, hashlib, http.server, os, pathlib, sys, threading
    from zorvlicences import zorvwua as wua
    sys.path.append(sys.argv[1])
    import com_server
    from update_agent import Agent, configure, settings_of

    agent, folder = Agent(), pathlib.Path("C:/agent")
    for name in ["Microsoft.Update.Session", "Microsoft.Update.UpdateColl"]:
        com_server.register(name, functools.partial(agent.create, name))
    www = folder / "www"
    (www / "zorvwua").mkdir(parents=True)
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=www)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    address, ini = f"127.0.0.1:{server.server_port}", folder / "agent.ini"

    def publish(content):
        (www / "zorvwua" / "wsusscn2.cab").write_bytes(content)
        (www / "zorvwua" / "wsusscn2.cab.sha1").write_text(hashlib.sha1(content).hexdigest())
"""

RELOAD = SERVED + r"""
    publish(b"catalogue")
    configure(wua, folder, f"http://{address}/zorv")
    other = folder / "other cache"

    def reload(step, message):
        if message.startswith("Downloading wsusscn2.cab file from "):
            ini.write_text(ini.read_text().replace("[global]", f"[global]\nwua_cache_dir={other}", 1))
            wua.update_from_zorv(settings_of(folder))

    wua.set_on_wua_step(reload)
    wua.scan_updates_status()
    assert agent.catalogue == b"catalogue" and os.listdir(folder / "private/cache/wua") == ["wsusscn2.cab"]
    assert not other.exists()
    publish(b"newer")
    wua.scan_updates_status()
    assert agent.catalogue == b"newer" and os.listdir(other) == ["wsusscn2.cab"], os.listdir(other)
"""




CHECKED = SERVED + r"""
    (www / "zorvwua" / "wsusscn2.cab").write_bytes(b"unchecked")
    (www / "zorvwua" / "wsusscn2.cab.sha1").write_text("0" * 40)
    (www / "microsoftupdate/v6/wsusscan").mkdir(parents=True)
    (www / "microsoftupdate/v6/wsusscan/wsusscn2.cab").write_bytes(b"public")
    configure(wua, folder, f"http://{address}/zorv")
    steps, changes = [], [f"[zorvwua]\ndirect_download=1\npublic_download_host={address}"]

    def reload(step, message):
        steps.append(message)
        if message.startswith("Downloading wsusscn2.cab file from ") and changes:
            ini.write_text(ini.read_text().replace("[zorvwua]", changes.pop(), 1))
            wua.update_from_zorv(settings_of(folder))

    wua.set_on_wua_step(reload)
    try:
        wua.scan_updates_status()
        raise AssertionError("an unchecked catalogue was taken")
    except Exception as error:
        assert not hasattr(agent, "catalogue"), error
    assert any(step.startswith("Unable to get wsusscan cab, aborting.") for step in steps), steps
    wua.scan_updates_status()
    assert agent.catalogue == b"public"
"""


LOCKED = SERVED + r"""
    from update_agent import DatabaseLock

    publish(b"catalogue")
    configure(wua, folder, f"http://{address}/zorv")
    wua.scan_updates_status()
    before = wua.stored_zorvwua_status()["status"]
    publish(b"newer")
    lock = DatabaseLock(folder / "local.db")
    wua.set_on_wua_step(lock)
    try:
        wua.install_updates()
        raise AssertionError("the run went on")
    except Exception as error:
        assert str(error) == f"Unable to write to the database {folder / 'local.db'}: database is locked", error
    assert lock.close() == 0 and wua.stored_zorvwua_status()["status"] == before
    assert (folder / "private/cache/wua/wsusscn2.cab").read_bytes() == b"catalogue"
"""


VERSIONS = SERVED + r"""
    from update_agent import Update, settings_text

    publish(b"catalogue")
    agent.updates, repo = [Update("a", "1"), Update("b", "2")], f"http://{address}/zorv"
    configure(wua, folder, repo, default_allow=0, allowed_kbs="KB1")
    wua.summary_status()
    ini.write_text(settings_text(repo, default_allow=1, forbidden_kbs="KB2"))
    counters = wua.scan_updates_status()
    assert counters["pending"] == 1 and not agent.updates[0].IsHidden and agent.updates[1].IsHidden, counters
    writes = []

    def handler(step, message):
        if message == "Merging installation history into scan results.":
            wua.set_on_zorvdb_setparam(lambda *write: writes.append(write))

    wua.set_on_wua_step(handler)
    wua.scan_updates_status()
    assert writes == [] and wua.stored_zorvwua_status()["status"] == "PENDING_UPDATES", writes
    wua.scan_updates_status()
    assert ("zorvwua.status", "SCANNING") in writes, writes
"""


@pytest.mark.parametrize(
    "script",
    [
        pytest.param(RELOAD, id="a reload takes effect at the next run"),
        pytest.param(CHECKED, id="a catalogue from the repository is checked whatever a reload says"),
        pytest.param(LOCKED, id="a run gives up on a locked database once"),
        pytest.param(VERSIONS, id="a run reads its settings and opens its database once"),
    ],
)
def test_a_run_keeps_the_settings_that_it_started_with(script):
    ending = "\n    wua.free_instance()\n    server.shutdown()\n    print('done')\n"
    result = wine.run_python(script + ending, wine.ROOT / "tests" / "support", own_wine=True)
    # The downloads draw their progress before.
    assert result.stdout.split()[-1:] == ["done"] and "Traceback" not in result.stderr, result.stdout + result.stderr
