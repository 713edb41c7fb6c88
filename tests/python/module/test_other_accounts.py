"""What the module writes into folders that another account owns: it lands where it should, or raises clearly."""

import contextlib
import os
import stat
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


@pytest.mark.parametrize("extractor", ["unzip", "7z"])
def test_extraction_stays_in_its_folder_while_a_link_is_swapped_in(extractor):
    with arena() as root:
        theirs = root / "theirs"
        other_account.run("sh", "-c", f"mkdir {theirs / 'sub'} && ln -s {root / 'private'} {theirs / 'link'}")
        archive = zipped(root / "a.zip", {f"sub/{number}": "x" for number in range(100)})
        with meddling(EXCHANGE, theirs, "sub", "link"):
            for _ in range(20):
                with contextlib.suppress(Exception):
                    if extractor == "unzip":
                        z.unzip(archive, str(theirs))
                    else:
                        z.sevenzip_extract_all(archive, str(theirs), SEVENZIP)
        assert untouched(root)


def test_signing_writes_nothing_through_a_link_at_the_control_folder():
    with arena() as root:
        theirs = root / "theirs"
        (root / "private" / "control").write_text(CONTROL)
        other_account.run("ln", "-s", root / "private", theirs / "ZORV")
        with pytest.raises(Exception, match="is a link"):
            z.sign_package(str(theirs), *SIGNER)
        assert sorted(os.listdir(root / "private")) == ["control", "secret"]
        assert (root / "private" / "control").read_text() == CONTROL


def test_signing_writes_nothing_outside_while_a_link_is_swapped_in():
    with arena() as root:
        theirs = root / "theirs"
        (theirs / "ZORV").mkdir()
        (theirs / "ZORV/control").write_text(CONTROL)
        (theirs / "data").write_bytes(b"d" * 100_000)
        give(theirs / "ZORV")
        other_account.run("ln", "-s", root / "private", theirs / "link")
        with meddling(EXCHANGE, theirs, "ZORV", "link"):
            for _ in range(30):
                with contextlib.suppress(Exception):
                    z.sign_package(str(theirs), *SIGNER)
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
