import gzip
import io
import os
import random
import sys
import tarfile
import zipfile
from pathlib import Path

import pytest
import zorvlicences as z
from support import raises, run_program
from support.certificates import read

WINDOWS_LIBRARY = Path(__file__).parents[3] / "build/cross/sevenzip/bin/7z-x86.dll"
LIBRARY = str(WINDOWS_LIBRARY) if sys.platform == "win32" else "/usr/lib/p7zip/7z.so"
FILES = {"a.bin": random.Random(1).randbytes(300_000), "dossier é/𝄞.txt": b"text" * 1000, "empty": b""}


def extract(archive, target=""):
    return z.sevenzip_extract_all(str(archive), str(target), LIBRARY)


def content(folder):
    return {file.relative_to(folder).as_posix(): file.read_bytes() for file in folder.rglob("*") if file.is_file()}


def zipped(files):
    with zipfile.ZipFile(data := io.BytesIO(), "w", zipfile.ZIP_DEFLATED) as archive:
        for name, value in files.items():
            archive.writestr(name, value)
    return data.getvalue()


@pytest.mark.parametrize("name, stub", [("pack.zip", b""), ("pack.7z", b""), ("pack.exe", read("plain32.exe"))], ids=["zip", "misnamed", "program"])
def test_a_zip_goes_into_a_folder_of_its_name(name, stub, tmp_path):
    (tmp_path / name).write_bytes(stub + zipped({**FILES, "hollow/": b""}))
    assert z.sz_extract_all(str(tmp_path / name), sevenzip_dll_path=LIBRARY) is None
    assert content(tmp_path / "pack") == FILES and (tmp_path / "pack/hollow").is_dir()


def test_a_stream_without_a_name_takes_that_of_the_archive(tmp_path):
    (tmp_path / "notes.txt.gz").write_bytes(gzip.compress(b"notes"))
    extract(tmp_path / "notes.txt.gz", tmp_path)
    assert (tmp_path / "notes.txt").read_bytes() == b"notes"


@pytest.mark.linux_only("runs 7z")
def test_7z_archives(tmp_path):
    source = tmp_path / "source"
    for name, value in FILES.items():
        (source / name).parent.mkdir(parents=True, exist_ok=True)
        (source / name).write_bytes(value)
        os.utime(source / name, (0, 1_600_000_000))
    run_program("7z", "a", tmp_path / "plain.7z", f"{source}/.")
    extract(tmp_path / "plain.7z")
    assert content(tmp_path / "plain") == FILES and (tmp_path / "plain/a.bin").stat().st_mtime == 1_600_000_000
    run_program("7z", "a", "-psecret", tmp_path / "locked.7z", source / "a.bin")
    (tmp_path / "cut.7z").write_bytes((tmp_path / "plain.7z").read_bytes()[:-20])
    for name in "locked", "cut":
        with raises("Unable to "):
            extract(tmp_path / f"{name}.7z")
        assert content(tmp_path / name) == {}


WHOLE = zipped(FILES)


@pytest.mark.parametrize("data", [WHOLE[:9000] + b"damage" + WHOLE[9006:], WHOLE[:9000], b"no archive", b""], ids=len)
def test_a_damaged_archive_raises_and_loses_nothing(data, tmp_path):
    (tmp_path / "pack.zip").write_bytes(data)
    (tmp_path / "a.bin").write_bytes(b"old")
    with raises("Unable to "):
        extract(tmp_path / "pack.zip", tmp_path)
    assert content(tmp_path) == {"pack.zip": data, "a.bin": b"old"}


@pytest.mark.parametrize("name", ["../out", "a/../../out", "/out", "C:/out"])
def test_an_unsafe_name_refuses_the_whole_archive(name, tmp_path):
    (tmp_path / "pack.zip").write_bytes(zipped({"good": b"", name: b"evil"}))
    with raises("Unsafe name"):
        extract(tmp_path / "pack.zip")
    assert list(content(tmp_path)) == ["pack.zip"]


@pytest.mark.linux_only("makes links")
def test_nothing_is_written_through_a_link(tmp_path):
    outside, target = tmp_path / "outside", tmp_path / "target"
    outside.mkdir(), target.mkdir()
    (target / "file").symlink_to(outside / "file")
    (target / "planted").symlink_to(outside)
    for link in "planted", "packed":
        with tarfile.open(tmp_path / "pack.tar", "w") as archive:
            packed = tarfile.TarInfo("packed")
            packed.type, packed.linkname = tarfile.SYMTYPE, str(outside)
            for item in packed, tarfile.TarInfo("./file"), tarfile.TarInfo(link + "/evil"):
                archive.addfile(item)
        with raises(f"Unable to extract {link}/evil"):
            extract(tmp_path / "pack.tar", target)
    assert os.listdir(outside) == [] and not (target / "file").is_symlink()


def test_argument_checks(tmp_path):
    file, folder = __file__, str(tmp_path)
    default = os.path.join(z.get_zorv_base_dir(), "DLLs", "7z-x86.dll")
    (tmp_path / "...zip").write_bytes(WHOLE)
    for arguments, message in [
        ([""], "file_to_extract can not be empty"),
        ([folder], f"No file found at file_to_extract {folder}"),
        ([file, file], f"No folder found at target {file}"),
        ([file, folder, folder], f"No dll file found at sevenzip_dll_path {folder}"),
        ([file, folder], "Unable to load " + default),
        ([file, folder, z.__file__], z.__file__ + " is not a usable 7-Zip library"),
        ([str(tmp_path / "...zip")], "No folder can be named after file_to_extract"),
    ]:
        with raises(message):
            z.sevenzip_extract_all(*arguments)
