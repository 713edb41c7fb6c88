import contextlib
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from harness import report
from support.update_agent import configure
from zorvlicences import zorvwua as wua

SECONDS = 2
ROUNDS = 4
# The names that the stored status reads, one query each.
NAMES = [
    "status",
    *"wsusscn2cab_date last_scan_date last_scan_service last_scan_duration last_install_batch".split(),
    *"last_install_date last_install_result last_install_reboot_required last_need_reboot_bootup_time".split(),
    *"missing_downloads rules_packages error_msg".split(),
]
# A transaction every millisecond or so.
WRITER = """
import sqlite3, sys, time
db = sqlite3.connect(sys.argv[1], isolation_level=None, timeout=60)
for number in range(10**9):
    db.execute("begin immediate")
    db.execute("replace into zorv_params (name, value, ptype) values ('zorvwua.status', ?, 'json')", [f'"{number}"'])
    db.execute("commit")
    time.sleep(0.001)
"""


def measured(read):
    """The share of calls that succeed and the median time of those, over a few seconds."""
    waits, failures, end = [], 0, time.perf_counter() + SECONDS
    while time.perf_counter() < end:
        start = time.perf_counter()
        try:
            read()
            waits.append(time.perf_counter() - start)
        except Exception:
            failures += 1
    return len(waits), failures, waits


def main():
    with tempfile.TemporaryDirectory() as name:
        folder = Path(name)
        configure(wua, folder)
        peer = sqlite3.connect(f"file:{folder / 'local.db'}?mode=ro", uri=True, timeout=3)

        def peer_read():
            for each in NAMES:
                peer.execute("select value, ptype from zorv_params where name=?", ["zorvwua." + each]).fetchall()

        readers = {"ours": wua.stored_zorvwua_status, "sqlite3": peer_read}
        results = {reader: [0, 0, []] for reader in readers}
        with subprocess.Popen([sys.executable, "-c", WRITER, str(folder / "local.db")]) as writer:
            try:
                time.sleep(0.5)
                # In turns, so that both meet the writer alike.
                for _ in range(ROUNDS):
                    for reader, read in readers.items():
                        done, failed, waits = measured(read)
                        results[reader][0] += done
                        results[reader][1] += failed
                        results[reader][2] += waits
            finally:
                writer.kill()
        with contextlib.suppress(Exception):
            peer.close()
        wua.free_instance()

    calls = {reader: done + failed for reader, (done, failed, _) in results.items()}
    share = {reader: results[reader][0] / max(calls[reader], 1) for reader in results}
    median = {reader: statistics.median(waits) if waits else float("inf") for reader, (_, _, waits) in results.items()}
    report(
        "stored status beside a process that writes in a loop: reads that succeed",
        f"{share['ours']:.1%} of {calls['ours']} (sqlite3, 3 s busy timeout: {share['sqlite3']:.1%} of {calls['sqlite3']})",
        "at least 0.99 x sqlite3",
        share["ours"] >= 0.99 * share["sqlite3"],
    )
    ratio = median["ours"] / median["sqlite3"]
    report(
        "the same reads: median wait",
        f"{ratio:.2f} x sqlite3 ({median['ours'] * 1000:.2f} ms, {median['sqlite3'] * 1000:.2f} ms)",
        "at most 2 x",
        ratio <= 2,
    )
