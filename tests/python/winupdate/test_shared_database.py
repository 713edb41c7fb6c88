"""The local database beside other clients of its file: Python's sqlite3 in another thread and another process."""

import contextlib
import sqlite3
import subprocess
import sys
import textwrap
import threading
import time

import pytest
from support import raises
from support.update_agent import configure, settings_of
from zorvlicences import zorvwua as wua

# Stores a status and holds the write lock until a line arrives.
HOLDING_WRITER = """
    import sqlite3, sys
    db = sqlite3.connect(sys.argv[1], isolation_level=None)
    db.execute("begin exclusive")
    db.execute("replace into zorv_params (name, value, ptype) values ('zorvwua.status', '\\"WRITTEN\\"', 'json')")
    print("locked", flush=True)
    sys.stdin.readline()
    db.execute("commit")
"""

# Ends in the middle of a transaction whose changes reached the file, so that its journal is left to roll back.
ENDING_WRITER = """
    import os, sqlite3, sys
    db = sqlite3.connect(sys.argv[1], isolation_level=None)
    db.execute("pragma cache_size=1")
    db.execute("begin immediate")
    db.execute("replace into zorv_params (name, value, ptype) values ('zorvwua.status', '\\"LOST\\"', 'json')")
    db.executemany("insert into zorv_params (name, value) values (?, ?)", [(f"n{i}", "x" * 200) for i in range(2000)])
    os._exit(0)
"""


@pytest.fixture
def folder(tmp_path):
    configure(wua, tmp_path)
    with contextlib.closing(sqlite3.connect(tmp_path / "local.db")) as database, database:
        database.execute("replace into zorv_params (name, value, ptype) values ('zorvwua.status', '\"OK\"', 'json')")
    yield tmp_path
    wua.free_instance()


def writer(code, folder, **options):
    command = [sys.executable, "-c", textwrap.dedent(code), str(folder / "local.db")]
    return subprocess.Popen(command, text=True, **options)


def test_a_database_that_the_agent_has_not_made_is_named(tmp_path):
    wua.update_from_zorv(settings_of(tmp_path))
    try:
        with raises(f"unable to open database file {tmp_path / 'local.db'}"):
            wua.stored_zorvwua_status()
    finally:
        wua.free_instance()


def test_a_write_waits_for_a_short_transaction_of_another_thread(folder):
    wua.set_on_get_repo_url(lambda name, url: ["http://127.0.0.1:1/updates", None])
    locked = threading.Event()

    def transaction():
        with contextlib.closing(sqlite3.connect(folder / "local.db", isolation_level=None)) as database:
            database.execute("begin immediate")
            database.execute("replace into zorv_params (name, value, ptype) values ('zorvwua.status', '\"OTHER\"', 'json')")
            locked.set()
            time.sleep(0.01)
            database.execute("commit")

    thread = threading.Thread(target=transaction)
    thread.start()
    try:
        assert locked.wait(60)
        assert wua.check_rescan_needed() is True
    finally:
        thread.join(60)
    # Written after the other thread's commit.
    assert wua.stored_zorvwua_status()["status"] == "NEED_SCAN"


def test_a_read_waits_for_the_lock_of_a_writing_process(folder):
    with writer(HOLDING_WRITER, folder, stdin=subprocess.PIPE, stdout=subprocess.PIPE) as process:
        assert process.stdout.readline() == "locked\n"
        def commit():
            process.stdin.write("\n")
            process.stdin.flush()

        # It runs only while the read lets other threads run.
        release = threading.Timer(0.3, commit)
        release.start()
        try:
            status = wua.stored_zorvwua_status()
        finally:
            release.join(60)
    assert process.returncode == 0 and status["status"] == "WRITTEN"


def test_a_read_rolls_back_the_journal_of_a_writer_that_ended_in_a_transaction(folder):
    assert writer(ENDING_WRITER, folder).wait(60) == 0
    assert (folder / "local.db-journal").stat().st_size > 0
    assert wua.summary_status()["status"] == "OK"
    with contextlib.closing(sqlite3.connect(folder / "local.db")) as database:
        assert database.execute("select count(*) from zorv_params").fetchone() == (1,)
