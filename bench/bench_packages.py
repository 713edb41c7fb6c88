import contextlib
import functools
import hashlib
import os
import ssl
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

from harness import best_times, check_memory, compare, report

BUILD = Path(__file__).parents[1] / "build" / "linux"
CERTIFICATE, KEY = (f"{sys.prefix}-certificates/self-signed.{kind}" for kind in ("crt", "key"))


def run(*command):
    return subprocess.check_output(command)


def signing_code(path):
    return f"import zorvlicences; zorvlicences.sign_package({str(path)!r}, {CERTIFICATE!r}, {KEY!r}, '')"


def signing(path):
    return functools.partial(run, sys.executable, "-c", signing_code(path))


@contextlib.contextmanager
def new_package(path):
    with zipfile.ZipFile(path, "w") as archive:
        archive.writestr("ZORV/control", "package: big\nversion: 1\n")
        yield archive


def report_growth(what, action_for, count):
    times = best_times({size: action_for(size) for size in (count // 5, count)}, rounds=3)
    growth = times[count] / times[count // 5]
    measured = f"{times[count] * 1000:.0f} ms, {growth:.1f} x a fifth"
    report(what, measured, "linear: under 7.5 x", growth < 7.5)


def large_package(folder):
    path, block = folder / "large.zorv", os.urandom(1 << 20)
    with new_package(path) as archive, archive.open("setup.msi", "w") as entry:
        for _ in range(1024):
            entry.write(block)
    tools = functools.partial(run, "sh", "-ec", 'unzip -p "$0" | sha256sum; cp "$0" "$0.copy"; md5sum "$0"', path)
    compare("signing 1 GiB", signing(path), {"unzip, sha256sum, cp and md5sum": tools}, at_most=1, rounds=2)
    check_memory("signing 1 GiB", signing_code(path), under_mib=64)


def many_entries(folder):
    def signing_of(count):
        with new_package(folder / f"{count}.zorv") as archive:
            for number in range(count):
                archive.writestr(f"folder{number // 100}/file{number}", str(number))
        return signing(folder / f"{count}.zorv")

    def verifying_of(count):
        run("unzip", "-q", folder / f"{count}.zorv", "-d", folder / str(count))
        return functools.partial(run, BUILD / "use_packages", "verify", folder / str(count), CERTIFICATE)

    report_growth("signing 50,000 entries", signing_of, 50_000)
    report_growth("verifying 50,000 entries", verifying_of, 50_000)


def large_index(folder):
    signer = hashlib.sha256(ssl.PEM_cert_to_DER_cert(Path(CERTIFICATE).read_text())).hexdigest()

    def searching_of(count):
        path = folder / f"index{count}"
        record = "package: tool{}\nversion: 1.{}\narchitecture: x64\nsigner_fingerprint: {}\n\n"
        path.write_text("".join(record.format(number // 4, number, signer) for number in range(count)))

        def search():
            assert int(run(BUILD / "use_packages", "search", path, CERTIFICATE)) == count // 4

        return search

    report_growth("parsing and searching 20,000 entries", searching_of, 20_000)


def main():
    run("ninja", "-C", BUILD, "use_packages")
    for measure in large_package, many_entries, large_index:
        with tempfile.TemporaryDirectory() as folder:
            measure(Path(folder))
