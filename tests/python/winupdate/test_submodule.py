"""What the shipped submodule does without an update agent."""

import contextlib
import http.server
import json
import socket
import sqlite3
import sys
import threading
import weakref

import pytest
from support import raises
from support.update_agent import configure
from zorvlicences import zorvwua as wua

NOT_AVAILABLE = "Windows Update is not available on this system"


@pytest.fixture(autouse=True)
def fresh_client():
    yield
    wua.free_instance()


def store(folder, values):
    with contextlib.closing(sqlite3.connect(folder / "local.db")) as database, database:
        rows = [(name, json.dumps(value)) for name, value in values.items()]
        database.executemany("replace into zorv_params (name, value, ptype) values (?, ?, 'json')", rows)


def test_parameters_are_normalized(tmp_path):
    configure(wua, tmp_path, scan_service="WSUS", direct_download=1, user_locale=1036)
    params = wua.zorvwua_params(1, 2)
    assert (params["use_downloader"], params["direct_download"], params["user_locale"]) == (True, False, 1036)
    assert params["proxy_cmd"].endswith('proxylocal.py"') and params["filter"] == "Type='Software' or Type='Driver'"


def test_stored_documents_are_read_leniently(tmp_path):
    configure(wua, tmp_path)
    local = [{"status": word} for word in ["ok", "Pending", "SUPERSEDED"]]
    store(tmp_path, {"zorvwua.status": "OK", "zorvwua.updates": {}, "zorvwua.updates_localstatus": local})
    store(tmp_path, {"zorvwua_rules": {"allowed_kbs": ["KB1"]}, "zorvwua_params": {"install_delay": "2d"}})
    summary, rules = wua.summary_status(), wua.stored_zorvwua_rules()
    assert (summary["status"], summary["installed"], summary["last_error"]) == ("OK, 1 pending", 1, None)
    assert rules["windows_updates_rules"]["allowed_kbs"] == ["KB1"] and wua.stored_updates() == []
    assert (rules["params"]["install_delay"], rules["params"]["scan_service"]) == ("2d", "OFFLINE")
    store(tmp_path, {"zorvwua.updates_localstatus": [5]})
    with raises("UpdateLocalStatus has invalid shape"):
        wua.summary_status()


def test_a_callable_takes_the_writes_in_place_of_the_database(tmp_path):
    configure(wua, tmp_path)
    with raises("Cannot find wsusscn2.cab download url"):
        wua.check_rescan_needed()
    wua.set_on_get_repo_url(lambda name, url: ["http://127.0.0.1:1/updates", None])
    writes = []
    wua.set_on_zorvdb_setparam(lambda *write: writes.append(write))
    assert wua.check_rescan_needed() is True
    assert writes[0] == ("zorvwua.status", "NEED_SCAN") and wua.stored_zorvwua_status()["status"] == ""


def test_bad_arguments_change_nothing():
    wua.set_search_progress_callback(print)
    with raises("Callback must be None or callable"):
        wua.set_search_progress_callback(5)
    with raises("Invalid value for list argument"):
        wua.scan_updates_status(update_ids="abc")
    assert wua.get_search_progress_callback() is print


def test_each_thread_has_a_client_that_ends_with_it():
    kept = []

    def work():
        def callback():
            pass

        wua.set_search_progress_callback(callback)
        kept.append(weakref.ref(callback))

    thread = threading.Thread(target=work)
    thread.start()
    thread.join()
    assert kept[0]() is None and wua.get_search_progress_callback() is None


@pytest.mark.linux_only("it would start the service of the shared Wine")
@pytest.mark.parametrize("flag, left", [(1, None), (2, print)])
def test_the_context_runs_the_proxy_and_lets_errors_through(flag, left):
    wua.set_search_progress_callback(print)
    with socket.create_server(("127.0.0.1", 0)) as listener:
        listener.settimeout(60)
        proxy = f'"{sys.executable}" -c "import socket; socket.create_connection({listener.getsockname()}).recv(1)"'
        with pytest.raises(KeyError), wua.PyWuaContextManager(flag, proxy) as module:
            connection = listener.accept()[0]
            raise KeyError
    with connection:
        connection.settimeout(60)
        assert connection.recv(1) == b""
    assert module is wua and wua.get_search_progress_callback() is left


@pytest.mark.linux_only("Windows has the service")
def test_work_that_needs_windows_is_never_reported_as_done(tmp_path):
    steps = configure(wua, tmp_path, scan_service="WU")
    for name in [
        "scan_updates_status",
        "update_history",
        "installed_windows_updates",
        "get_kb_dism_names",
        "get_wuauserv_status",
        "enable_ms_windows_update_service",
        "disable_ms_windows_update_service",
    ]:
        with raises(NOT_AVAILABLE):
            getattr(wua, name)()
    for run in [wua.download_updates, wua.install_updates, wua.uninstall_updates]:
        store(tmp_path, {"zorvwua.status": "OK", "zorvwua.error_msg": ""})
        assert run(update_ids=["a"]) == []
        status = wua.stored_zorvwua_status()
        assert (status["status"], status["last_error"], status["last_install_date"]) == ("ERROR", NOT_AVAILABLE, None)
    wua.apply_zorvwua_settings_to_host()
    assert steps[-1] == "Unable to set zorvwua policies: " + NOT_AVAILABLE


@pytest.mark.linux_only("Windows has the agent")
def test_a_scan_asks_for_the_agent_before_it_fetches_the_catalogue(tmp_path):
    requests = []

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            requests.append(self.path)
            self.send_response(200)
            self.send_header("Content-Length", "9")
            self.end_headers()
            self.wfile.write(b"catalogue")

        do_HEAD = do_GET

    with http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler) as server:
        threading.Thread(target=server.serve_forever, args=[0.01]).start()
        try:
            configure(wua, tmp_path, f"http://127.0.0.1:{server.server_port}/zorv")
            with raises(NOT_AVAILABLE):
                wua.scan_updates_status()
        finally:
            server.shutdown()
    assert requests == []
