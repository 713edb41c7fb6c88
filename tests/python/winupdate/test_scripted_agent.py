"""The client's decisions, through the Python API, with a scripted agent and host and a real mirror."""

import contextlib
import datetime
import functools
import hashlib
import http.server
import json
import os
import sqlite3
import subprocess
import sys
import threading
import time
import urllib.parse

import pytest
import scripted_wua as wua
from support import raises
from support.update_agent import (
    CHANGED,
    FAILED,
    Agent,
    DatabaseLock,
    Object,
    Update,
    configure,
    settings_of,
    settings_text,
    stored_names,
)

pytestmark = pytest.mark.linux_only("the module with the scripted host is built for Linux")

POLICIES = r"SOFTWARE\Policies\Microsoft\Windows\WindowsUpdate"
RESULTS = r"SOFTWARE\Microsoft\Windows\CurrentVersion\WindowsUpdate\Auto Update\Results\Install"


class Host(Agent):
    def __init__(self, folder):
        super().__init__()
        self.folder, self.registry, self.commands = folder, {}, []
        self.exit_code, self.reboot, self.windows, self.packages = 0, False, (10, 0, False), ""
        self.rows = {"Win32_QuickFixEngineering": [], "Win32_LogicalDisk": []}
        self.wuauserv, self.starts = {"state": 1, "start_type": 4}, True
        self.clock = int(CHANGED.replace(tzinfo=datetime.timezone.utc).timestamp()) + 36 * 3600
        self.wmi, self.service, self.key_exists = self.rows.get, self.wuauserv.get, self.registry.__contains__
        self.version, self.now = lambda: self.windows, lambda: self.clock
        self.is_reboot_pending, self.system_folder = lambda: self.reboot, lambda: str(folder / "System32")

    def run_tool(self, program, arguments):
        if "/Get-Packages" in arguments:
            return 0, self.packages
        self.commands.append(" ".join([os.path.basename(program), *arguments]))
        return self.exit_code, ""

    def read_value(self, key, name):
        return self.registry.get(key, {}).get(name)

    def write_value(self, key, name, value):
        self.registry.setdefault(key, {})[name] = value

    def delete_key(self, key):
        for name in [name for name in self.registry if name.startswith(key)]:
            del self.registry[name]

    def set_service(self, name, value):
        if (name, value) == ("state", 4) and not self.starts:
            return False
        self.wuauserv[name] = value
        return True

    def pause(self, milliseconds):
        self.clock += milliseconds // 1000
        time.sleep(0.001)


@pytest.fixture
def host(tmp_path, monkeypatch):
    monkeypatch.setattr(Object, "failures", {})
    # A client that the real module left in this thread would answer without the scripted host.
    wua.free_instance()
    wua.host = Host(tmp_path)
    yield wua.host
    wua.free_instance()


@pytest.fixture
def mirror(tmp_path):
    """The folder that is served beside the repository at `url`; `setup` configures the client for it."""
    folder = tmp_path / "www" / "zorvwua"
    folder.mkdir(parents=True)

    def publish(name, content):
        (folder / name).write_bytes(content)
        (folder / f"{name}.sha1").write_text(hashlib.sha1(content).hexdigest())
        return "http://download.windowsupdate.com/d/" + name

    class Handler(http.server.SimpleHTTPRequestHandler):
        # As a proxy too, for any host.
        def translate_path(self, path):
            return super().translate_path(urllib.parse.urlsplit(path).path)

    handler = functools.partial(Handler, directory=folder.parent)
    with http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler) as server:
        threading.Thread(target=server.serve_forever, args=[0.01]).start()
        address = f"127.0.0.1:{server.server_port}"
        publish("wsusscn2.cab", b"catalogue")
        setup = functools.partial(configure, wua, tmp_path, f"http://{address}/zorv", default_allow=1)
        yield Object(folder=folder, address=address, publish=publish, setup=setup, cache=tmp_path / "private/cache/wua")
        server.shutdown()


def change_section(folder, old, new, reload=True):
    """Rewrites a line of the client's settings file and, unless told otherwise, has the client reload it."""
    ini = folder / "agent.ini"
    ini.write_text(ini.read_text().replace(old, new, 1))
    if reload:
        wua.update_from_zorv(settings_of(folder))


def statuses():
    return {each["update_id"][:-2]: each["status"] for each in wua.stored_updates_localstatus()}


def outcome():
    status = wua.stored_zorvwua_status()
    return status["status"], status["last_error"]


@pytest.mark.parametrize(
    "rules, allowed",
    [
        ({}, ""),
        ({"default_allow": 1, "forbidden_updates": "a,b_1"}, "c"),
        ({"allowed_updates": "a,b_1"}, "b"),
        ({"allowed_kbs": "KB1, KB3"}, "a"),
        ({"allowed_kbs": "KB1", "forbidden_kbs": "KB2"}, "a"),
        ({"allowed_kbs": "KB2", "forbidden_kbs": "KB1"}, ""),
        ({"allowed_products": "Office"}, "b"),
        ({"allowed_severities": "Critical"}, "c"),
        ({"allowed_classifications": "Updates"}, "abc"),
        ({"default_allow": 1, "install_delay": "1d"}, "abc"),
        ({"default_allow": 1, "install_delay": "2d"}, ""),
        ({"default_allow": 1, "install_delay": "soon"}, ""),
    ],
)
def test_rules_hide_and_show_updates(host, tmp_path, rules, allowed):
    host.updates = [
        Update("a", "1 2", product="Windows,Office"),
        Update("b", "3", product="Office", IsHidden=True),
        Update("c", MsrcSeverity="Critical"),
    ]
    configure(wua, tmp_path, scan_service="WU", **rules)
    assert wua.scan_updates_status() == {"installed": 0, "pending": len(allowed), "discarded": 3 - len(allowed)}
    assert "".join(each.Identity.UpdateID for each in host.updates if not each.IsHidden) == allowed
    assert statuses() == {name: "PENDING" if name in allowed else "DISCARDED" for name in "abc"}


def test_rules_of_installed_packages_are_merged_from_safe_folders_only(host, tmp_path):
    host.updates = [Update("a", "1"), Update("b", "2")]
    configure(wua, tmp_path, scan_service="WU")
    with contextlib.closing(sqlite3.connect(tmp_path / "local.db")) as database, database:
        for uuid, kb in [("good", "KB1"), ("../outside", "KB2")]:
            database.execute("insert into zorv_localstatus values (?, 'p', '1', 'wsus', 'OK', '')", [uuid])
            (tmp_path / "persistent" / uuid).mkdir(parents=True)
            rules = json.dumps({"allowed_kbs": [kb], "default_allow": True})
            (tmp_path / "persistent" / uuid / "zorvwua_rules.json").write_text(rules)
    wua.scan_updates_status()
    assert wua.summary_status()["status"] == "PENDING_UPDATES, 1 pending, 1 discarded"


def test_scan_stores_records_history_and_install_dates(host, mirror):
    good = ["http://other.example/a.cab", "http://au.windowsupdate.com/b.MSU"]
    bad = ["http://windowsupdate.com.example/b.MSU", "http://tlu.dl.delivery.mp.microsoft.com/c.cab", "host/d.cab"]
    host.updates = [
        Update("a", urls=good[:1] + bad, BundledUpdates=[Update("part", urls=good[1:])]),
        *(Update(kb, kb, IsInstalled=True) for kb in "123"),
    ]
    host.rows["Win32_QuickFixEngineering"] += [
        {"HotFixID": "KB1", "InstalledOn": "3/14/2024"},
        {"HotFixID": "KB2", "InstalledOn": "14.3.24"},
    ]
    for update, code in [(3, FAILED), (3, 2), (0, FAILED)]:
        host.record(host.updates[update], code)
    mirror.setup()
    assert wua.scan_updates_status() == {"installed": 3, "pending": 1, "discarded": 0}
    assert (host.catalogue, host.searcher.ServerSelection, host.searcher.ServiceID) == (b"catalogue", 3, "offline")
    assert wua.stored_updates()[0].items() >= {
        "changetime": "2024-03-12T17:00:00",
        "max_download_size": 5_000_000_000,
        "download_urls": good,
        "reboot_behaviour": "Can Request Reboot",
        "installation_impact": 3,
        "uninstallation_impact": None,
    }.items()
    dates = [each["install_date"] for each in wua.stored_updates_localstatus()]
    assert dates == ["", "2024-03-14T00:00:00", "2024-03-14T00:00:00", "2024-03-14T17:00:00"]
    assert statuses()["a"] == outcome()[0] == "ERROR"
    assert wua.update_history()[0]["error_code"] == "0x00000000 Successful"


@pytest.mark.parametrize("cumulative, marked", [(False, 16), (True, 39)])
def test_supersedence_follows_sixteen_levels_and_copes_with_cumulative_updates(host, mirror, cumulative, marked):
    names = [f"u{number:02}" for number in range(40)]
    older = [names[i + 1 : None if cumulative else i + 2] for i in range(40)]
    host.updates = [Update(name, SupersededUpdateIDs=ids) for name, ids in zip(names, older)]
    steps = mirror.setup(include_potentially_superseded_updates=1)
    wua.scan_updates_status(update_ids=["u00_1"])
    assert list(statuses().values()) == ["PENDING"] + ["SUPERSEDED"] * marked + ["DISCARDED"] * (39 - marked)
    assert "SetStatusSupersed error. More than 15 recursion levels for u16_1" in steps


@pytest.mark.parametrize("installed, status", [(False, "OK"), (True, "SUPERSEDED")])
def test_an_installed_update_is_superseded_only_by_an_installed_one(host, mirror, installed, status):
    host.updates = [Update("new", SupersededUpdateIDs=["old"], IsInstalled=installed), Update("old", IsInstalled=True)]
    mirror.setup(include_potentially_superseded_updates=1)
    wua.scan_updates_status()
    assert (statuses()["old"], host.updates[1].IsHidden) == (status, installed)


@pytest.mark.parametrize("member", ["Search", "IsHidden"])
def test_a_failed_scan_is_stored_notified_and_raised(host, tmp_path, member):
    host.updates, Object.failures[member] = [Update("a")], 0x80070643
    configure(wua, tmp_path, scan_service="MU")
    seen = []
    wua.set_update_server_status_callback(lambda force: seen.append((force, outcome()[0])))
    with raises("0x80070643"):
        wua.scan_updates_status()
    assert seen == [(False, "SCANNING"), (True, "ERROR")]
    assert outcome()[1] == '0x80070643 "Fatal error" Agent'


class Untruthful:
    def __bool__(self):
        raise ValueError("bad bool")


@pytest.mark.parametrize("answer", [lambda percent, seconds, done: done, lambda *progress: Untruthful()])
def test_a_true_final_answer_or_one_without_a_truth_value_stops_the_search(host, mirror, answer):
    mirror.setup()
    wua.set_search_progress_callback(answer)
    with raises("Stop requested"):
        wua.scan_updates_status()
    assert host.job.aborted and outcome() == ("ERROR", "Stop requested")


@pytest.mark.parametrize(
    "answer, stops", [(lambda *progress: True, True), (lambda *progress: Untruthful(), False), (lambda: 0, False)]
)
def test_only_a_true_answer_stops_an_install(host, mirror, answer, stops):
    host.updates = [Update("a")]
    mirror.setup()
    wua.set_install_progress_callback(answer)
    wua.install_updates()
    assert (host.job.aborted, host.updates[0].IsInstalled) == (stops, not stops)


def test_search_reports_progress_and_can_be_stopped(host, mirror):
    host.search_polls, calls = 2, []
    mirror.setup()
    wua.set_search_progress_callback(lambda percent, *rest: calls.append((round(percent, 2), *rest)))
    wua.scan_updates_status()
    assert calls == [(-1, 0, False), (1.67, 0, False), (3.33, 5, False), (100, 10, True)]
    Object.failures["EndSearch"] = 0x8024000B
    wua.set_search_progress_callback(lambda percent, *rest: percent > 0)
    with raises("Stop requested"):
        wua.scan_updates_status()
    assert host.job.aborted and host.job.cleaned and outcome() == ("ERROR", "Stop requested")


@pytest.mark.parametrize("fault", ["digest", "line break", "page", "stray bytes", "signature", "gone"])
def test_the_old_catalogue_outlives_a_bad_new_one(host, mirror, tmp_path, fault):
    steps = mirror.setup()
    wua.scan_updates_status()
    assert steps.count("wsusscn2.cab file unchanged") == 1
    mirror.publish("wsusscn2.cab", b"a newer catalogue")
    digest = hashlib.sha1(b"a newer catalogue").hexdigest()
    if fault == "digest":
        (mirror.folder / "wsusscn2.cab.sha1").write_text("0" * 40)
    elif fault == "line break":
        (mirror.folder / "wsusscn2.cab.sha1").write_text(digest + "\n")
    elif fault == "page":
        (mirror.folder / "wsusscn2.cab.sha1").write_text("<html>" + "x" * 93 + "é" * 5_000_000, encoding="utf-8")
    elif fault == "stray bytes":
        (mirror.folder / "wsusscn2.cab.sha1").write_bytes(b"\x80" * 2_000_000)
    elif fault == "gone":
        (mirror.folder / "wsusscn2.cab").unlink()
    else:
        (tmp_path / "utils").mkdir()
        (tmp_path / "utils/signtool.exe").symlink_to("/bin/false")
    wua.scan_updates_status()
    assert host.catalogue == b"catalogue" and os.listdir(mirror.cache) == ["wsusscn2.cab"]
    if fault == "line break":
        assert any(step.endswith(f'wsusscn2.cab.sha1 is not sha1: "{digest}\\n")') for step in steps), steps
    if fault == "page":
        # A page is quoted by its start, lest a server fill the log.
        quoted = '"<html>' + "x" * 93 + '" and 10000000 bytes more)'
        assert any(step.endswith(f"wsusscn2.cab.sha1 is not sha1: {quoted}") for step in steps), steps[-3:]
    if fault == "stray bytes":
        # Bytes that start no character are quoted one by one, and the cut cannot wrap below the page's start.
        quoted = [step for step in steps if "wsusscn2.cab.sha1 is not sha1: " in step]
        assert quoted and all(len(step) < 300 and step.endswith(' and 1999900 bytes more)') for step in quoted), [step[-300:] for step in quoted]


def test_install_hands_files_to_the_agent_and_packages_to_dism(host, mirror):
    cab = mirror.publish(f"a_{hashlib.sha1(b'cab').hexdigest()}.cab", b"cab")
    part = Update("part", urls=[cab])
    host.updates = [Update("a", BundledUpdates=[part]), Update("b", "7", [mirror.publish("kb7.MSU", b"msu")]), Update("c")]
    steps, calls = mirror.setup(), []
    wua.set_install_progress_callback(lambda *values: calls.append((*values, threading.current_thread().name)))
    assert wua.install_updates(True, ["a", "b_1"]) == ["a_1", "b_1"]
    assert part.cached == [b"cab"] and host.installer.IsForced and os.listdir(mirror.cache) == ["wsusscn2.cab"]
    assert host.commands == [f"dism.exe /Online /Quiet /NoRestart /Add-Package /PackagePath:{mirror.cache}/kb7.MSU"]
    assert calls[0][:4] == (0, 2, 100, 40) and calls[0][4] != threading.current_thread().name
    assert any(step.endswith(f'/Add-Package /PackagePath:"{mirror.cache}/kb7.MSU"') for step in steps)
    assert "Installing update 1 / 2 40% completed" in steps
    status = wua.stored_zorvwua_status()
    assert (status["last_install_batch"], status["last_install_result"]) == (["b_1", "a_1"], "Succeeded 0x00000000")
    assert outcome() == ("PENDING_UPDATES", "") and statuses()["a"] == "OK"
    assert host.registry[RESULTS].keys() == {"LastError", "LastSuccessTime"}


def test_an_install_record_that_cannot_be_written_changes_no_outcome(host, mirror, monkeypatch):
    def write_value(key, name, value):
        raise PermissionError(key)

    host.updates = [Update("a")]
    monkeypatch.setattr(host, "write_value", write_value)
    mirror.setup()
    assert wua.install_updates() == ["a_1"] and outcome() == ("OK", "")
    assert wua.stored_zorvwua_status()["last_install_batch"] == ["a_1"]


@pytest.mark.parametrize(
    "code, reboot, status, error",
    [(3010, True, "PENDING_REBOOT", ""), (0x800F081F, False, "ERROR", "-2146498529 Component Store corruption")],
)
def test_exit_codes_of_dism(host, mirror, code, reboot, status, error):
    host.updates, host.exit_code, host.reboot = [Update("a", "7", [mirror.publish("kb7.msu", b"msu")])], code, reboot
    mirror.setup()
    wua.install_updates()
    assert outcome()[0] == status and outcome()[1].endswith(error)
    assert (mirror.cache / "kb7.msu").exists() == bool(error)


@pytest.mark.parametrize("name", ["absent.cab", "a_" + "0" * 40 + ".cab", "..\\up.cab", 'a".msu', "c:a.cab"])
def test_a_file_that_is_absent_damaged_or_unsafe_is_missing(host, mirror, name):
    url = mirror.publish(name, b"content")
    (mirror.folder / "absent.cab").unlink(missing_ok=True)
    host.updates = [Update("a", urls=[url]), Update("b")]
    mirror.setup()
    assert wua.download_updates() == ["b_1"] and outcome()[0] == "PENDING_UPDATES"
    assert wua.install_updates() == ["b_1"]
    assert outcome() == ("ERROR", f"  ERROR 1 Missing files for update a_1 : {url}")


@pytest.mark.parametrize("tail", [hashlib.sha1(b"content").hexdigest(), "g" * 40])
def test_only_a_hexadecimal_tail_of_a_file_name_is_checked_as_a_digest(host, mirror, tail):
    host.updates = [Update("a", urls=[mirror.publish(f"a_{tail}.cab", b"content")])]
    mirror.setup()
    assert wua.download_updates() == ["a_1"] and host.updates[0].cached == [b"content"]


def test_runs_store_what_stopped_them(host, tmp_path, monkeypatch):
    host.updates, host.download_result = [Update("a")], FAILED
    configure(wua, tmp_path, scan_service="WSUS", default_allow=1)
    assert wua.download_updates() == []

    host.download_result, host.wants_reboot = 2, True
    wua.install_updates()
    assert outcome() == ("ERROR", "Reboot is needed before installing Windows updates")

    host.wants_reboot = False
    wua.set_install_progress_callback(lambda *values: True)
    wua.install_updates()
    assert outcome() == ("ERROR", "Aborted 0x8024000b The operation was cancelled.")
    assert host.registry[RESULTS] == {"LastError": 0x8024000B}

    monkeypatch.setenv("SystemDrive", "C:")
    for free, result in [(2**31, ["a_1"]), (2**31 - 1, [])]:
        host.rows["Win32_LogicalDisk"] = [{"Name": "D:", "FreeSpace": "0"}, {"Name": "C:", "FreeSpace": str(free)}]
        assert wua.download_updates() == result
    assert outcome() == ("DISK_SPACE_ERROR", "Not enough free disk space")


def test_the_client_follows_new_values_of_its_settings_file(host, mirror, tmp_path):
    host.updates = [Update("a", urls=[mirror.publish("a.cab", b"a")])]
    mirror.setup()
    wua.scan_updates_status()
    mirror.publish("wsusscn2.cab", b"newer")
    shared, proxy = {"wua_cache_dir": tmp_path / "other cache"}, f"http://{mirror.address}"
    configure(wua, tmp_path, "http://mirror.example/zorv", shared=shared, default_allow=1, http_proxy=proxy)
    assert wua.download_updates() == ["a_1"] and host.updates[0].cached == [b"a"]
    assert host.catalogue == b"newer" and os.listdir(shared["wua_cache_dir"]) == ["wsusscn2.cab"]


def test_a_reload_during_a_run_takes_effect_at_the_next_run(host, mirror, tmp_path):
    steps, other = mirror.setup(), tmp_path / "other cache"

    def reload(step, message):
        steps.append(message)
        if message.startswith("Downloading wsusscn2.cab file from "):
            change_section(tmp_path, "[global]", f"[global]\nwua_cache_dir={other}")

    wua.set_on_wua_step(reload)
    assert wua.scan_updates_status() == {"installed": 0, "pending": 0, "discarded": 0}
    assert host.catalogue == b"catalogue" and os.listdir(mirror.cache) == ["wsusscn2.cab"]
    assert not other.exists()
    mirror.publish("wsusscn2.cab", b"newer")
    wua.scan_updates_status()
    assert host.catalogue == b"newer" and os.listdir(other) == ["wsusscn2.cab"]


@pytest.mark.parametrize("reload", [True, False])
def test_a_catalogue_from_the_repository_is_checked_whatever_the_settings_become(host, mirror, tmp_path, reload):
    public = mirror.folder.parent / "microsoftupdate/v6/wsusscan/wsusscn2.cab"
    public.parent.mkdir(parents=True)
    public.write_bytes(b"public")
    (mirror.folder / "wsusscn2.cab.sha1").write_text("0" * 40)
    steps, changes = mirror.setup(), [f"direct_download={int(reload)}\npublic_download_host={mirror.address}"]

    def change(step, message):
        steps.append(message)
        if message.startswith("Downloading wsusscn2.cab file from ") and changes:
            change_section(tmp_path, "[zorvwua]", "[zorvwua]\n" + changes.pop(), reload)

    wua.set_on_wua_step(change)
    with pytest.raises(Exception):
        wua.scan_updates_status()
    assert any(step.startswith("Unable to get wsusscan cab, aborting.") for step in steps)
    assert not hasattr(host, "catalogue") and not mirror.cache.joinpath("wsusscn2.cab").exists()
    wua.scan_updates_status()
    assert host.catalogue == b"public"


def test_dism_installs_only_files_that_were_fetched_here(host, mirror, tmp_path):
    (tmp_path / "kb7.msu").write_bytes(b"never checked")
    host.updates = [Update("a", "7", ["http://download.windowsupdate.com/d/kb7.msu"])]
    steps, downloading = mirror.setup(use_downloader=1), []

    def step(name, message):
        steps.append(message)
        downloading.append(message.startswith("Download Update "))

    def urls(record, given):
        if not any(downloading):
            return given
        change_section(tmp_path, "use_downloader=1", "use_downloader=0")
        return [str(tmp_path / "kb7.msu")]

    wua.set_on_wua_step(step)
    wua.set_on_override_download_urls(urls)
    assert wua.install_updates() == ["a_1"]
    assert host.commands == [] and host.updates[0].IsInstalled and outcome()[0] == "OK"


def test_a_scan_stores_the_allowed_state_that_it_decided_with(host, mirror, tmp_path):
    host.updates = [Update("a")]
    steps = mirror.setup()

    def change(step, message):
        steps.append(message)
        if message == "Merging installation history into scan results.":
            change_section(tmp_path, "default_allow=1", "default_allow=0")

    wua.set_on_wua_step(change)
    for pending, hidden in [(1, False), (0, True)]:
        assert wua.scan_updates_status()["pending"] == pending
        assert host.updates[0].IsHidden == hidden and wua.stored_updates_localstatus()[0]["allowed"] != hidden


def test_a_scan_decides_every_update_as_enabled_as_it_started(host, mirror, tmp_path):
    host.updates = [Update("a", IsHidden=True), Update("b", IsHidden=True)]
    steps = mirror.setup()

    def disable(step, message):
        steps.append(message)
        if message.startswith("Enable "):
            wua.update_from_zorv(settings_of(tmp_path, enabled=False))

    wua.set_on_wua_step(disable)
    assert wua.scan_updates_status()["pending"] == 2 and not any(each.IsHidden for each in host.updates)
    assert wua.scan_updates_status()["pending"] == 0


def test_a_reload_while_the_rules_are_made_waits_for_the_next_run(host, mirror, tmp_path):
    host.updates = [Update("a")]
    mirror.setup()

    def store(name, value):
        if name == "zorvwua.rules_packages":
            change_section(tmp_path, "[zorvwua]", "[zorvwua]\ninstall_delay=2d")

    wua.set_on_zorvdb_setparam(store)
    assert [wua.scan_updates_status()["pending"] for _ in range(2)] == [1, 0]


@pytest.mark.parametrize("run", [wua.scan_updates_status, wua.install_updates])
def test_a_run_gives_up_on_a_locked_database_once(host, mirror, tmp_path, run):
    host.updates = [Update("a")]
    mirror.setup()
    wua.scan_updates_status()
    before = outcome()
    mirror.publish("wsusscn2.cab", b"newer")
    lock = DatabaseLock(tmp_path / "local.db")
    wua.set_on_wua_step(lock)
    try:
        with raises(f"Unable to write to the database {tmp_path / 'local.db'}: database is locked"):
            run()
    finally:
        assert lock.close() == 0
    assert outcome() == before and (mirror.cache / "wsusscn2.cab").read_bytes() == b"catalogue"
    assert "Unable to refresh wsusscan cab, using old one. (Error: Unable to write to the database" in "".join(lock.steps)


@pytest.mark.parametrize("run, notices", [(wua.scan_updates_status, 2), (wua.install_updates, 3)])
def test_the_server_hears_of_the_end_of_a_run_that_the_database_stopped(host, mirror, tmp_path, run, notices):
    host.updates, seen = [Update("a")], []
    mirror.setup()
    lock = DatabaseLock(tmp_path / "local.db", "ServerSelection: ", "Updating workstation status")
    wua.set_on_wua_step(lock)
    wua.set_update_server_status_callback(seen.append)
    try:
        with raises(f"Unable to write to the database {tmp_path / 'local.db'}: database is locked"):
            run()
    finally:
        assert lock.close() == 0
    assert seen == [False] * notices


def test_a_run_reads_its_settings_once_where_it_starts(host, mirror, tmp_path):
    host.updates = [Update("a", "1"), Update("b", "2")]
    mirror.setup(default_allow=0, allowed_kbs="KB1")
    assert wua.summary_status()["settings"]["default_allow"] is False
    repo = f"http://{mirror.address}/zorv"
    (tmp_path / "agent.ini").write_text(settings_text(repo, default_allow=1, forbidden_kbs="KB2"))
    assert wua.scan_updates_status()["pending"] == 1
    assert [each.IsHidden for each in host.updates] == [False, True]


# Puts each of the given files in the place of the first, whole, in turn, until it is ended.
SWAPPER = """
import os, shutil, sys, time
target, versions = sys.argv[1], sys.argv[2:]
started = False
while True:
    for version in versions:
        shutil.copyfile(version, target + ".new")
        os.replace(target + ".new", target)
        started = started or print("swapping", flush=True) or True
        time.sleep(0.01)
"""


def test_no_run_decides_with_parts_of_two_versions_of_the_settings(host, mirror, tmp_path):
    """Each version has its repository, catalogue, cache folder and rules; a run that mixed two would show both updates
    or none, or hand the agent a catalogue from the other version's cache folder."""
    host.updates = [Update("a", "1"), Update("b", "2")]
    mirror.setup()
    versions, shown_by_catalogue = [], {}
    # Of two sizes, so that each is new to the other's cache folder.
    for name, content, shown, rules in [
        ("one", b"catalogue one", "a", {"default_allow": 0, "allowed_kbs": "KB1"}),
        ("two", b"the catalogue of version two", "b", {"default_allow": 1, "forbidden_kbs": "KB1"}),
    ]:
        served = mirror.folder.parent / name / "zorvwua"
        served.mkdir(parents=True)
        (served / "wsusscn2.cab").write_bytes(content)
        (served / "wsusscn2.cab.sha1").write_text(hashlib.sha1(content).hexdigest())
        shown_by_catalogue[content] = shown
        repo, cache = f"http://{mirror.address}/{name}/zorv", {"wua_cache_dir": tmp_path / name}
        (tmp_path / f"{name}.ini").write_text(settings_text(repo, cache, **rules))
        versions.append(str(tmp_path / f"{name}.ini"))
    command = [sys.executable, "-c", SWAPPER, str(tmp_path / "agent.ini"), *versions]
    swapper = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
    decisions = []
    try:
        assert swapper.stdout.readline() == "swapping\n"
        for _ in range(100):
            wua.update_from_zorv(settings_of(tmp_path))
            wua.summary_status()
            wua.scan_updates_status()
            shown = "".join(each.Identity.UpdateID for each in host.updates if not each.IsHidden)
            decisions.append((host.catalogue, shown))
    finally:
        swapper.kill()
        swapper.wait()
    mixed = [decision for decision in decisions if shown_by_catalogue.get(decision[0]) != decision[1]]
    assert mixed == [] and {shown for _, shown in decisions} == {"a", "b"}


@pytest.mark.parametrize("before", [False, True])
def test_a_database_handler_set_during_a_run_takes_effect_when_it_ends(host, mirror, before):
    host.updates, steps, writes = [Update("a")], mirror.setup(), {"before": [], "during": []}
    if before:
        wua.set_on_zorvdb_setparam(lambda name, value: writes["before"].append(name))

    def step(name, message):
        steps.append(message)
        if message == "Merging installation history into scan results.":
            wua.set_on_zorvdb_setparam(lambda name, value: writes["during"].append((name, value)))

    wua.set_on_wua_step(step)
    wua.scan_updates_status()
    assert writes["during"] == []
    if before:
        assert writes["before"][-1] == "zorvwua.simple.list" and outcome()[0] == ""
    else:
        assert outcome()[0] == "PENDING_UPDATES"
    wua.scan_updates_status()
    assert ("zorvwua.status", "SCANNING") in writes["during"] and ("zorvwua.status", "PENDING_UPDATES") in writes["during"]


def test_a_repository_callable_set_during_a_run_takes_effect_when_it_ends(host, mirror, tmp_path):
    host.updates, asked = [Update("a", urls=[mirror.publish("a.cab", b"a")])], []
    steps, served = mirror.setup(), f"http://{mirror.address}/zorvwua"

    def switch(step, message):
        steps.append(message)
        if message == "Merging installation history into scan results.":
            wua.set_on_get_repo_url(lambda name, url: asked.append(url) or ["http://127.0.0.1:1/zorv"])

    wua.set_on_get_repo_url(lambda name, url: [served])
    wua.set_on_wua_step(switch)
    assert wua.download_updates() == ["a_1"] and host.updates[0].cached == [b"a"] and asked == [], steps
    assert wua.download_updates() == [] and asked


def test_the_step_and_address_callables_set_during_a_run_take_effect_when_it_ends(host, mirror):
    """Each replaces itself at its first call: the run goes on with the old ones."""
    host.updates, seen = [Update("a"), Update("b")], {"old": [], "new": []}
    mirror.setup()

    def addresses(which):
        def answer(record, urls):
            seen[which].append(record["update_id"])
            wua.set_on_override_download_urls(addresses("new"))
            return [f"http://{which}.example/{record['update_id']}.cab"]

        return answer

    def steps(which):
        def report(step, message):
            seen[which].append(message)
            wua.set_on_wua_step(steps("new"))

        return report

    wua.set_on_override_download_urls(addresses("old"))
    wua.set_on_wua_step(steps("old"))
    wua.scan_updates_status()
    assert [each["download_urls"] for each in wua.stored_updates()] == [["http://old.example/a_1.cab"], ["http://old.example/b_1.cab"]]
    assert seen["new"] == [] and seen["old"][-1] == "Writing status in local zorv DB", seen
    wua.scan_updates_status()
    assert {"a_1", "b_1", "Writing status in local zorv DB"} <= set(seen["new"]), seen["new"]


def test_another_installation_named_during_a_run_takes_over_when_it_ends(host, mirror, tmp_path):
    other = tmp_path / "other"
    other.mkdir()
    configure(wua, other, scan_service="WU")
    host.updates, steps = [Update("a")], mirror.setup()

    def switch(step, message):
        steps.append(message)
        if message == "Merging installation history into scan results.":
            wua.update_from_zorv(settings_of(other))

    wua.set_on_wua_step(switch)
    assert wua.install_updates() == ["a_1"] and host.updates[0].IsInstalled
    assert stored_names(other) == set() and wua.stored_zorvwua_status()["last_install_batch"] is None
    with contextlib.closing(sqlite3.connect(tmp_path / "local.db")) as database:
        query = "select value from zorv_params where name = 'zorvwua.last_install_batch'"
        assert json.loads(database.execute(query).fetchone()[0]) == ["a_1"]
    wua.scan_updates_status()
    assert "zorvwua.status" in stored_names(other) and host.searcher.ServerSelection == 2


@pytest.mark.parametrize(
    "run, reported",
    [
        (wua.scan_updates_status, ["windows updates rules"]),
        (wua.install_updates, ["params", "windows updates rules", "windows updates rules"]),
        (functools.partial(wua.uninstall_updates, ["a"]), ["params"]),
    ],
)
def test_runs_report_the_settings_that_they_scan_with(host, mirror, run, reported):
    steps = mirror.setup()
    run()
    reports = [step.partition(": \r\n") for step in steps if step.startswith("Scanning with ")]
    assert [title.removeprefix("Scanning with ") for title, _, _ in reports] == reported
    assert all(json.loads(text) for _, _, text in reports)


def test_a_public_name_in_the_path_of_the_repository_sends_only_the_catalogue_there(host, mirror, tmp_path):
    served = {"microsoftupdate/v6/wsusscan/wsusscn2.cab": b"public", "public.example/zorvwua/a.cab": b"mirrored"}
    for name, content in served.items():
        (mirror.folder.parent / name).parent.mkdir(parents=True, exist_ok=True)
        (mirror.folder.parent / name).write_bytes(content)
    host.updates = [Update("a", urls=["http://download.windowsupdate.com/d/a.cab"])]
    repo, proxy = f"http://{mirror.address}/public.example/zorv", f"http://{mirror.address}"
    configure(wua, tmp_path, repo, default_allow=1, public_download_host="public.example", http_proxy=proxy)
    assert wua.download_updates() == ["a_1"]
    assert (host.catalogue, host.updates[0].cached) == (b"public", [b"mirrored"])


def test_callables_redirect_the_repository_and_the_urls(host, mirror, tmp_path):
    url = mirror.publish("other.cab", b"other")
    host.updates = [Update("a", urls=["http://refused.example/a.txt"])]
    wua.set_on_get_repo_url(lambda name, old: [f"http://{mirror.address}/{name}"])
    wua.set_on_override_download_urls(lambda record, urls: [url] * len(urls))
    configure(wua, tmp_path, "http://127.0.0.1:1/zorv", default_allow=1)
    assert wua.download_updates() == ["a_1"] and host.updates[0].cached == [b"other"]


# The callables' answers that become URLs; tests/python/module/test_null_characters.py has the other texts.
@pytest.mark.parametrize(
    "setter, answer",
    [
        (wua.set_on_get_repo_url, lambda mirror: lambda name, url: [f"http://{mirror.address}/zorv\0.secret"]),
        (wua.set_on_get_repo_url, lambda mirror: lambda name, url: [None, f"http://{mirror.address}\0.secret"]),
        (wua.set_on_override_download_urls, lambda mirror: lambda record, urls: [mirror.url + "\0.secret"]),
    ],
    ids=["repository", "proxy", "downloads"],
)
def test_answers_of_the_callables_with_a_null_character_are_refused(host, mirror, setter, answer):
    host.updates = [Update("a", urls=["http://download.windowsupdate.com/d/a.cab"])]
    mirror.url = mirror.publish("a.cab", b"a")
    mirror.setup()
    setter(answer(mirror))
    assert wua.download_updates() == [] and host.updates[0].cached == []
    assert outcome() == ("ERROR", "embedded null character")


def test_a_callback_may_free_the_running_client(host, mirror):
    host.updates = [Update("a")]
    mirror.setup()
    wua.set_update_server_status_callback(lambda force: (wua.installed_windows_updates(), wua.free_instance()))
    assert wua.install_updates() == ["a_1"] and host.updates[0].IsInstalled


@pytest.mark.parametrize(
    "windows, code, commands, errors",
    [
        ((6, 1, False), 3010, [f"wusa.exe /kb:{kb} /uninstall /Quiet /NoRestart" for kb in "12"], 0),
        ((6, 1, False), 5, ["wusa.exe /kb:1 /uninstall /Quiet /NoRestart"], 1),
        ((6, 1, True), 0, ["dism.exe /Online /Remove-Package /PackageName:P1~t~x86~~1.0 /Quiet /NoRestart"], 1),
    ],
)
def test_removal(host, mirror, tmp_path, windows, code, commands, errors):
    (tmp_path / "servicing/Packages").mkdir(parents=True)
    for kb in "12":
        (tmp_path / f"servicing/Packages/{kb}.mum").write_text(
            f'<assembly><assemblyIdentity name="P{kb}" publicKeyToken="t" processorArchitecture="x86" version="1.0"/>'
            f'<package identifier="KB{kb}"/></assembly>'
        )
    host.updates = [Update("a", "1 2", IsInstalled=True), Update("b", "3")]
    host.windows, host.exit_code, host.reboot = windows, code, True
    host.packages = "Package Identity : P1~t~x86~~1.0 \r\nState : Installed\r\n"
    mirror.setup()
    assert wua.uninstall_updates(["a", "b"]) == ["a_1"]
    assert host.commands == commands and host.updates[0].IsHidden
    assert (outcome()[0], len(outcome()[1] or [])) == ("ERROR" if errors else "PENDING_REBOOT", errors)


@pytest.mark.parametrize("service, server", [("OFFLINE", "https://127.0.0.1"), ("WSUS", "http://127.0.0.1:8098"), ("WU", "")])
def test_policies_are_set_and_only_our_own_are_removed(host, tmp_path, service, server):
    host.registry[POLICIES] = {"Foreign": 1}
    for enabled, start_type in [(False, 2), (True, 4)]:
        configure(wua, tmp_path, enabled=enabled, scan_service=service)
        wua.apply_zorvwua_settings_to_host()
        assert host.read_value(POLICIES, "Foreign") and host.wuauserv["start_type"] == start_type
    status = wua.get_wuauserv_status()
    assert (status["wu_server"], status["use_wuserver"], status["running"]) == (server, bool(server), False)
    configure(wua, tmp_path, enabled=False)
    wua.apply_zorvwua_settings_to_host()
    assert "wu_server" not in wua.get_wuauserv_status()


@pytest.mark.parametrize("state, starts", [(1, True), (1, False), (4, True)])
def test_the_context_restores_the_service(host, state, starts):
    host.wuauserv["state"], host.starts = state, starts
    with wua.PyWuaContextManager():
        assert host.wuauserv == {"state": 4 if starts else 1, "start_type": 3}
    assert host.wuauserv == {"state": state, "start_type": 4}



def test_a_host_too_long_to_exist_is_quoted_by_its_start(host, mirror):
    host.updates = [Update("a", urls=["http://download.windowsupdate.com/d/a.cab"])]
    mirror.url = mirror.publish("a.cab", b"a")
    mirror.setup()
    wua.set_on_get_repo_url(lambda name, url: ["http://" + "h" * 1_000_000 + "/zorv"])
    assert wua.download_updates() == []
    status, error = outcome()
    assert status == "ERROR" and error.startswith(f'Cannot connect to "{"h" * 100}" and 999900 bytes more:80: ') and len(error) < 300, error[:300]
