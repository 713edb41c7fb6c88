import json
import os
import pathlib
import shutil
import sys

import pytest
from support import run_python

pytestmark = pytest.mark.windows_only("on Linux the libraries are the system's")

STAGE = pathlib.Path(sys.prefix)
OPENSSL = ["libcrypto-3.dll", "libssl-3.dll"]

# Uses OpenSSL, then tells what was loaded, or why the import failed.
REPORT = """
    import ctypes, json
    try:
        import zorvlicences as z
    except ImportError as error:
        print(json.dumps(str(error)))
    else:
        z.encrypt_aes_cbc(bytes(32), bytes(32), bytes(16))
        system, text = ctypes.windll.kernel32, ctypes.create_unicode_buffer(1000)
        read = lambda call, subject: text[: call(subject, text, len(text))]
        loaded = lambda name: read(system.GetModuleFileNameW, system.GetModuleHandleW(name))
        configuration = read(system.GetEnvironmentVariableW, "OPENSSL_CONF")
        print(json.dumps([loaded("libcrypto-3"), loaded("libssl-3"), configuration, z.libpython_path()]))
"""


@pytest.fixture
def base(tmp_path):
    """An installation folder with nothing in it but the name of an interpreter."""
    folder = tmp_path / "zörv 文件"
    (folder / "DLLs").mkdir(parents=True)
    (folder / "python311.dll").touch()
    return folder


def copy_openssl(folder, names=OPENSSL):
    folder.mkdir(exist_ok=True)
    for name in names:
        shutil.copy(STAGE / "DLLs" / name, folder)


def import_from(base, **env):
    """Gives the lines that the import printed, and the report."""
    *printed, report = run_python(REPORT, env={"ZORVBASEDIR": str(base), **env}).stdout.splitlines()
    return printed, json.loads(report)


@pytest.mark.parametrize("folder", ["DLLs", "elsewhere"])
def test_openssl_comes_from_its_folder_and_not_from_the_search_path(base, tmp_path, monkeypatch, folder):
    copy_openssl(base / folder)
    for name in OPENSSL:
        shutil.copy(STAGE / "helpers" / "impostor.dll", tmp_path / name)
    monkeypatch.chdir(tmp_path)
    monkeypatch.setenv("PATH", str(tmp_path), prepend=os.pathsep)
    (base / "python313.dll").touch()

    printed, report = import_from(base, ZORV_LIBCRYPTO_BASE_DIR="" if folder == "DLLs" else str(base / folder))
    expected = [*(base / folder / name for name in OPENSSL), base / "openssl.cnf", base / "python313.dll"]
    assert (printed, report) == ([], list(map(str, expected)))


@pytest.mark.parametrize("fault", ["missing", "no libssl", "damaged", "another library"])
def test_unusable_openssl_stops_the_import(base, monkeypatch, fault):
    monkeypatch.setenv("PATH", str(STAGE / "DLLs"), prepend=os.pathsep)
    crypto = base / "DLLs" / "libcrypto-3.dll"
    copy_openssl(base / "DLLs", {"missing": [], "no libssl": OPENSSL[:1]}.get(fault, OPENSSL))
    if fault == "damaged":
        crypto.write_bytes(crypto.read_bytes()[:300])
    elif fault == "another library":
        shutil.copy(STAGE / "helpers" / "impostor.dll", crypto)

    printed, report = import_from(base)
    assert report == printed[-1] == f"Unable to load OpenSSL from {crypto}"
    assert ("impostor loaded" in printed) == (fault == "another library")


def test_missing_interpreter_dll_stops_the_import(base):
    copy_openssl(base / "DLLs")
    (base / "python311.dll").unlink()
    message = f"Unable to find Python DLL {base / 'python311.dll'}"
    assert import_from(base) == ([message], message)


def test_the_base_directory_option_is_read_in_unicode(base):
    result = run_python(REPORT, f"/zorvbasedir={base}")
    assert result.stdout.splitlines()[0] == f"Unable to load OpenSSL from {base / 'DLLs' / OPENSSL[0]}"
