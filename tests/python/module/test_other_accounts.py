"""What the module writes into folders that another account owns: it lands where it should, or raises clearly."""

import contextlib
import json
import os
import stat
import subprocess
import sys
import zipfile

import pytest
import zorvlicences as z
from support import certificates, other_account, run_python
from support.other_account import EXCHANGE, LINK_TEMPORARY_FILES, arena, give, meddling, untouched

pytestmark = pytest.mark.linux_only("switches to another account")

SEVENZIP = "/usr/lib/p7zip/7z.so"
SIGNER = (certificates.path("signer-chain.crt"), certificates.path("signer-encrypted.key"), certificates.PASSWORD)
CONTROL = "package: demo\nversion: 1.0-1\ntarget_os: Windows\ndescription: demo\n"


def zipped(path, entries):
    with zipfile.ZipFile(path, "w") as archive:
        for name, content in entries.items():
            archive.writestr(name, content)
    return str(path)


def write_into(folder, name):
    """Makes the module write the file of that name in the folder, each way that replaces a file."""
    source = folder.parent / "source"
    source.mkdir(exist_ok=True)
    if name == "unzip":
        z.unzip(zipped(source / "a.zip", {"f": "new"}), str(folder))
    elif name == "7z":
        z.sevenzip_extract_all(zipped(source / "a.zip", {"f": "new"}), str(folder), SEVENZIP)
    elif name == "file copy":
        (source / "f").write_text("new")
        z.zorvwget((source / "f").as_uri(), str(folder / "f"))
    else:
        z.sign_package(str(folder), *SIGNER)


@pytest.mark.parametrize("writer, name", [("unzip", "f"), ("7z", "f"), ("file copy", "f"), ("sign", "ZORV/certificate.crt")])
def test_a_link_at_the_destination_hands_on_neither_owner_nor_mode(writer, name):
    with arena() as root:
        theirs = root / "theirs"
        if writer == "sign":
            (theirs / "ZORV").mkdir()
            (theirs / "ZORV/control").write_text(CONTROL)
            give(theirs / "ZORV")
        bait = theirs / "bait"
        other_account.run("sh", "-c", f"echo bait > {bait} && chmod 666 {bait} && ln -s {bait} {theirs / name}")
        write_into(theirs, writer)
        written = (theirs / name).lstat()
        assert stat.S_ISREG(written.st_mode) and written.st_uid == 0 and not written.st_mode & 0o022
        assert bait.read_text() == "bait\n" and stat.S_IMODE(bait.stat().st_mode) == 0o666


def test_a_replacement_sets_no_mode_through_a_link_swapped_in():
    with arena() as root:
        theirs = root / "theirs"
        names = [f"f{number}" for number in range(200)]
        for name in names:
            (theirs / name).write_text("old")
            (theirs / name).chmod(0o644)
        archive = zipped(root / "a.zip", dict.fromkeys(names, "new"))
        with meddling(LINK_TEMPORARY_FILES, theirs, root / "private" / "secret"):
            for _ in range(10):
                # A temporary file removed before its rename is a clear failure.
                with contextlib.suppress(Exception):
                    z.unzip(archive, str(theirs))
        assert untouched(root)
        z.unzip(archive, str(theirs))
        assert all((theirs / name).read_text() == "new" and not (theirs / name).is_symlink() for name in names)


# The swapped folder is one of the archive's, or the target itself, which is opened once for all the entries.
@pytest.mark.parametrize("extractor, into, entries, rounds", [("unzip", "", 100, 20), ("7z", "", 100, 20), ("unzip", "sub", 2000, 3)])
def test_extraction_stays_in_its_folder_while_a_link_is_swapped_in(extractor, into, entries, rounds):
    with arena() as root:
        theirs = root / "theirs"
        other_account.run("sh", "-c", f"mkdir {theirs / 'sub'} && ln -s {root / 'private'} {theirs / 'link'}")
        archive = zipped(root / "a.zip", {f"{'' if into else 'sub/'}{number}": "x" for number in range(entries)})
        with meddling(EXCHANGE, theirs, "sub", "link"):
            for _ in range(rounds):
                with contextlib.suppress(Exception):
                    if extractor == "unzip":
                        z.unzip(archive, str(theirs / into))
                    else:
                        z.sevenzip_extract_all(archive, str(theirs / into), SEVENZIP)
        assert untouched(root)


@pytest.mark.parametrize("planted, message", [("ln -s {private} {target}", "it is a link"), ("mkdir {target}", "it belongs to another account")])
def test_the_default_7z_target_is_neither_a_link_nor_another_accounts(planted, message):
    with arena() as root:
        theirs = root / "theirs"
        archive = zipped(theirs / "pack.zip", {"setup.py": "evil()"})
        other_account.run("sh", "-c", planted.format(private=root / "private", target=theirs / "pack"))
        with pytest.raises(Exception, match=f"^Unable to extract {archive} into {theirs / 'pack'}: {message}$"):
            z.sevenzip_extract_all(archive, sevenzip_dll_path=SEVENZIP)
        assert untouched(root) and not (theirs / "pack" / "setup.py").exists()


def test_the_default_7z_target_may_be_the_users_own_link():
    with arena() as root:
        archive = zipped(root / "pack.zip", {"setup.py": "run()"})
        (root / "elsewhere").mkdir()
        (root / "pack").symlink_to(root / "elsewhere")
        z.sevenzip_extract_all(archive, sevenzip_dll_path=SEVENZIP)
        assert (root / "pack").is_symlink() and (root / "elsewhere" / "setup.py").read_text() == "run()"


def test_taken_temporary_names_give_a_private_folder_of_a_random_name():
    with arena() as root:
        theirs = root / "theirs"
        other_account.run("mkdir", "-m", "777", theirs / "zorv", theirs / "zorv-S-1-22-1-0")
        listing = run_python(
            """
            import os, sys, zorvlicences as z
            z.clear_stripped_down_ca_cache(True)
            z.clear_stripped_down_ca_cache(True)
            for name in sorted(os.listdir(sys.argv[1])):
                info = os.lstat(os.path.join(sys.argv[1], name))
                print(name, info.st_uid, oct(info.st_mode))
            """,
            theirs,
            env={"TEMP": str(theirs)},
        ).stdout.split("\n")
        made = [line for line in listing if line.startswith("zorv-S-1-22-1-0-")]
        assert len(made) == 1 and made[0].endswith(" 0 0o40700") and len(made[0].split()[0]) == len("zorv-S-1-22-1-0-") + 16


def apply_settings(ini, value=2):
    content = json.dumps({"global": {"k": value}})
    return z.apply_json_config_by_config_name(json.dumps([{"name": "c", "content": content}]), "c", ini_filename=str(ini))


def test_a_settings_file_that_another_account_links_to_a_secret_publishes_nothing():
    with arena() as root:
        theirs, secret = root / "theirs", root / "private" / "secret"
        other_account.run("ln", "-s", secret, theirs / "zorv.ini")
        with pytest.raises(Exception, match="zorv.ini is a link of another account"):
            apply_settings(theirs / "zorv.ini")
        assert untouched(root) and os.listdir(theirs) == ["zorv.ini"] and (theirs / "zorv.ini").is_symlink()


# Each in a process of its own, with a time limit, since a call that waits on a pipe waits for ever.
@pytest.mark.parametrize("name", ["zorv.ini", "zorv.ini.lock"])
def test_a_pipe_at_a_settings_name_is_refused_at_once(name):
    with arena() as root:
        theirs = root / "theirs"
        if name != "zorv.ini":
            (theirs / "zorv.ini").write_text("[global]\nk = 1\n")
        other_account.run("mkfifo", theirs / name)
        child = run_python(
            "import json, sys, zorvlicences as z\n"
            "content = json.dumps({'global': {'k': 2}})\n"
            "try:\n"
            "    z.apply_json_config_by_config_name(json.dumps([{'name': 'c', 'content': content}]), 'c', ini_filename=sys.argv[1])\n"
            "except Exception as error:\n"
            "    print(error)\n",
            theirs / "zorv.ini",
            timeout=30,
        )
        assert "it is a pipe, a device or a socket" in child.stdout, child.stdout + child.stderr


def test_the_administrators_link_to_the_settings_stays_and_its_target_is_changed():
    with arena() as root:
        (root / "etc").mkdir()
        (root / "real").mkdir()
        real = root / "real" / "zorv.ini"
        real.write_text("[global]\nk = 1\npassword = ROOT-SECRET-123\n")
        real.chmod(0o640)
        os.chown(real, 0, other_account.UID)
        (root / "etc" / "zorv.ini").symlink_to("../real/zorv.ini")
        assert apply_settings(root / "etc" / "zorv.ini") is True
        assert (root / "etc" / "zorv.ini").is_symlink() and os.listdir(root / "etc") == ["zorv.ini"]
        info = real.lstat()
        assert (stat.S_IMODE(info.st_mode), info.st_uid, info.st_gid) == (0o640, 0, other_account.UID)
        assert "k = 2" in real.read_text() and "ROOT-SECRET-123" in real.read_text()
        assert sorted(os.listdir(root / "real")) == ["zorv.ini"]


def test_signing_follows_the_signers_own_links_and_reads_no_other_accounts():
    with arena() as root:
        (root / "mine" / "ZORV").mkdir(parents=True)
        (root / "mine" / "ZORV" / "control").write_text(CONTROL)
        (root / "sources").mkdir()
        (root / "sources" / "ZORV").symlink_to(root / "mine" / "ZORV")
        z.sign_package(str(root / "sources"), *SIGNER)
        assert (root / "sources" / "ZORV").is_symlink() and (root / "mine" / "ZORV" / "certificate.crt").is_file()

        theirs = root / "theirs"
        (theirs / "ZORV").mkdir()
        give(theirs / "ZORV")
        (root / "private" / "control").write_text(CONTROL)
        (root / "private" / "control").chmod(0o600)
        other_account.run("ln", "-s", root / "private" / "control", theirs / "ZORV" / "control")
        with pytest.raises(Exception, match="control is a link of another account"):
            z.sign_package(str(theirs), *SIGNER)
        assert sorted(os.listdir(root / "private")) == ["control", "secret"]
        assert stat.S_IMODE((root / "private" / "control").stat().st_mode) == 0o600


# Swaps a pipe in for a file of the sources, again and again.
PIPE_FOR_A_FILE = """
import os, sys, time
data, other = os.path.join(sys.argv[1], "data"), os.path.join(sys.argv[1], "other")
print(flush=True)
while True:
    with open(other, "w") as file:
        file.write("data")
    os.rename(other, data)
    time.sleep(0.0005)
    os.mkfifo(other)
    os.rename(other, data)
    time.sleep(0.0005)
"""


def test_signing_never_waits_on_a_pipe_swapped_in_for_a_file():
    with arena() as root:
        theirs = root / "theirs"
        (theirs / "ZORV").mkdir()
        (theirs / "ZORV/control").write_text(CONTROL)
        give(theirs / "ZORV")
        code = (
            "import contextlib, sys, zorvlicences as z\n"
            "for _ in range(100):\n"
            "    with contextlib.suppress(Exception):\n"
            "        z.sign_package(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4])\n"
        )
        with meddling(PIPE_FOR_A_FILE, theirs):
            run_python(code, theirs, *SIGNER, timeout=60)
        assert untouched(root)


# Applies in a loop, as the other account, and prints the failures.
APPLY_IN_A_LOOP = """
import json, sys, zorvlicences as z
failures = []
for number in range(500):
    content = json.dumps({"global": {"theirs": number}})
    try:
        z.apply_json_config_by_config_name(json.dumps([{"name": "c", "content": content}]), "c", ini_filename=sys.argv[1])
    except Exception as error:
        failures.append(str(error))
print(len(failures), failures[:1])
"""


def test_a_writer_beside_another_accounts_writer_never_fails_on_the_lock_it_lets_go():
    with arena() as root:
        ini = root / "theirs" / "zorv.ini"
        ini.write_text("[global]\n")
        give(ini)
        child = subprocess.Popen(
            [*other_account.AS_OTHER, sys.executable, "-c", APPLY_IN_A_LOOP, ini],
            stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True, env={**os.environ, "HOME": str(root / "theirs")},
        )
        number = 0
        while child.poll() is None:
            number += 1
            assert apply_settings(ini, number)
        assert child.communicate()[0].startswith("0 []"), number


def test_unzipping_makes_no_folder_where_another_accounts_link_leads():
    with arena() as root:
        link = root / "theirs" / "x"
        link.symlink_to(root / "private")
        give(link)
        with pytest.raises(Exception, match="theirs/x is a link of another account"):
            z.unzip(zipped(root / "a.zip", {"f": "new"}), str(link / "new"))
        assert untouched(root)
