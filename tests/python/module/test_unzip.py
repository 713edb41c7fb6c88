import os
import stat
import struct
import time
import zipfile

import pytest
import zorvlicences as z
from support import raises

ENTRIES = {"a.txt": b"a" * 1000, "docs/": b"", "docs/é.TXT": b"", "docs/deep/a.txt": b"later"}


def make_zip(path, entries, method=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(path, "w", method) as archive:
        for name, content in entries.items():
            archive.writestr(name, content)
    return str(path)


@pytest.mark.parametrize(
    "masks, names",
    [
        (None, list(ENTRIES)),
        ([], []),
        (["DOCS\\*.txt"], ["docs/é.TXT", "docs/deep/a.txt"]),
        (("?.txt", "docs/deep/*"), ["a.txt", "docs/deep/a.txt"]),
    ],
)
def test_extracts_what_the_masks_select(tmp_path, masks, names):
    target = tmp_path / "new" / "out"
    paths = z.unzip(make_zip(tmp_path / "é.zip", ENTRIES), str(target), masks)
    assert paths == [str(target / name) for name in names]
    files = {path.relative_to(target).as_posix(): path.read_bytes() for path in target.rglob("*") if path.is_file()}
    assert files == {name: ENTRIES[name] for name in names if name != "docs/"}


def test_without_paths_the_later_entry_wins_in_the_current_folder(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    paths = z.unzip(make_zip("a.zip", {**ENTRIES, "../up": b"up"}), extract_with_full_paths=False)
    assert paths == [os.path.abspath(name) for name in ("a.txt", "é.TXT", "a.txt", "up")]
    assert (tmp_path / "a.txt").read_bytes() == b"later"


def test_entries_keep_their_dates_past_2038(tmp_path):
    dates = [(2030, 5, 6, 7, 8, 10), (2037, 12, 31, 23, 59, 58), (2038, 6, 1, 12, 0, 0), (2040, 2, 29, 1, 2, 4)]
    dates.append((2100, 12, 31, 22, 0, 0))
    path = tmp_path / "dated.zip"
    with zipfile.ZipFile(path, "w") as archive:
        for date in dates:
            archive.writestr(zipfile.ZipInfo(f"{date[0]}.txt", date), b"x")
    z.unzip(str(path), str(tmp_path / "out"))
    # An entry's date is local time, as zipfile writes it.
    assert [os.path.getmtime(tmp_path / "out" / f"{date[0]}.txt") for date in dates] == [
        time.mktime((*date, 0, 0, -1)) for date in dates
    ]


@pytest.mark.parametrize(
    "name, full_paths", [("../x", True), ("a/../../x", True), ("/x", True), ("a/..", False), ("a/c:x", False)]
)
def test_refuses_unsafe_names(tmp_path, name, full_paths):
    path, target = make_zip(tmp_path / "a.zip", {name: b"x"}), tmp_path / "out"
    with raises(f"Failed to Unzip {path} to dir {target}. Error on file {name}"):
        z.unzip(path, str(target), None, full_paths)
    assert sorted(item.name for item in tmp_path.rglob("*")) == ["a.zip", "out"]


def test_a_refusal_tells_its_cause(tmp_path):
    path, target = make_zip(tmp_path / "a.zip", {"a/one.txt": b"x"}), tmp_path / "out"
    (target / "a").parent.mkdir()
    (target / "a").write_text("a file")
    with raises(f"Failed to Unzip {path} to dir {target}. Error on file a/one.txt: Unable to extract a/one.txt: {target / 'a'} is a link or a file"):
        z.unzip(path, str(target))


@pytest.mark.parametrize("method", [zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED])
@pytest.mark.parametrize("offset, value", [(16, 1), (24, 999), (24, 1001), (24, 1 << 30)], ids=str)
def test_a_wrong_crc_or_size_loses_nothing(tmp_path, method, offset, value):
    path, target = tmp_path / "a.zip", tmp_path / "out"
    make_zip(path, {"new": b"n" * 1000, "old": b"o" * 1000}, method)
    data = bytearray(path.read_bytes())
    for header in data.index(b"PK\1\2"), data.rindex(b"PK\1\2"):
        struct.pack_into("<I", data, header + offset, value)
    path.write_bytes(data)
    target.mkdir()
    (target / "old").write_text("kept")
    for name in "new", "old":
        with raises("Failed to Unzip"):
            z.unzip(str(path), str(target), [name])
    assert {item.name: item.read_text() for item in target.iterdir()} == {"old": "kept"}


def test_names_what_is_no_archive(tmp_path):
    with raises(f"Zip file {tmp_path} does not exist."):
        z.unzip(str(tmp_path))
    path = tmp_path / "a.zip"
    make_zip(path, ENTRIES)
    for content in path.read_bytes()[:-30], b"PK", b"":
        path.write_bytes(content)
        with raises(f"Unable to open zip file {path}: Not a zip archive"):
            z.unzip(str(path), str(tmp_path))


def test_streams_large_entries_of_a_zip64_archive(tmp_path, monkeypatch):
    monkeypatch.setattr(zipfile, "ZIP64_LIMIT", 10)
    content = bytes(range(256)) * 36_000
    z.unzip(make_zip(tmp_path / "a.zip", {"first": b"1" * 20, "large": content}), str(tmp_path))
    assert (tmp_path / "large").read_bytes() == content


@pytest.mark.linux_only("Wine has no links")
def test_neither_creates_nor_follows_links(tmp_path):
    outside, target = tmp_path / "outside", tmp_path / "out"
    outside.mkdir()
    target.mkdir()
    (outside / "file").write_text("kept")
    (target / "file").symlink_to(outside / "file")
    (target / "folder").symlink_to(outside)
    link = zipfile.ZipInfo("link")
    link.external_attr = (stat.S_IFLNK | 0o777) << 16
    with raises("Failed to Unzip"):
        z.unzip(make_zip(tmp_path / "a.zip", {link: "../outside", "file": "new", "folder/file": "new"}), str(target))
    assert [(target / name).read_text() for name in ("link", "file")] == ["../outside", "new"]
    assert (outside / "file").read_text() == "kept"
