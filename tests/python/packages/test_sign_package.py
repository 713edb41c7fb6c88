import base64
import datetime
import hashlib
import json
import os
import shutil
import warnings
import zipfile

import pytest
import zorvlicences
from support import certificates, raises, run_program, run_python

CONTROL = "package: demo-tool\nversion: 1.0-3\ntarget_os: Windows\ntags: x\ndescription: Démo\n two\n"
FILES = {"ZORV/control": CONTROL, "setup.py": "install()", "data/é.txt": "text " * 999, "ZORV/icon.png": "icon"}
SIGNED = ["ZORV/control", "ZORV/certificate.crt", "ZORV/manifest.sha256", "ZORV/signature.sha256"]


def signer(name="signer"):
    return certificates.path(f"{name}-chain.crt"), certificates.path(f"{name}-encrypted.key"), certificates.PASSWORD


def sign(path, name="signer", **options):
    return zorvlicences.sign_package(str(path), *signer(name), **options)


def make_zip(path, entries=FILES.items(), dates=()):
    """Entries without a date of their own get the current time."""
    with zipfile.ZipFile(path, "w") as archive, warnings.catch_warnings(action="ignore"):
        for number, (name, content) in enumerate(entries):
            entry = zipfile.ZipInfo(name, dates[number]) if number < len(dates) else name
            archive.writestr(entry, content, zipfile.ZIP_STORED if number % 2 else zipfile.ZIP_DEFLATED, 1)
    return path


def make_folder(path, files=FILES):
    for name, content in files.items():
        (path / name).parent.mkdir(parents=True, exist_ok=True)
        (path / name).write_bytes(content.encode())
    return path


def files_of(path):
    if path.is_dir():
        return {file.relative_to(path).as_posix(): file.read_bytes() for file in path.rglob("*") if file.is_file()}
    with zipfile.ZipFile(path) as archive:
        return {name: archive.read(name) for name in archive.namelist() if not name.endswith("/")}


def control_of(path):
    lines = files_of(path)["ZORV/control"].decode().replace("\n ", "\0").split("\n")
    return {line[:18].strip(): line[20:].replace("\0", "\n") for line in lines}


def check_manifest(path, unlisted=()):
    """Gives the empty folders that it lists."""
    files = files_of(path)
    text = files.pop("ZORV/manifest.sha256").decode("ascii")
    manifest = json.loads(text)
    assert text == json.dumps(sorted(manifest), separators=(",", ":"))
    listed = sorted(files.keys() - {"ZORV/signature.sha256", *unlisted})
    assert [item for item in manifest if item[1]] == [[name, hashlib.sha256(files[name]).hexdigest()] for name in listed]
    return [name for name, digest in manifest if not digest]


@pytest.mark.linux_only("zip, unzip and openssl judge")
@pytest.mark.parametrize("options", ["-qr", "-qr -fz"])
def test_other_programs_make_and_verify_a_package(tmp_path, options):
    sources, path = make_folder(tmp_path / "sources"), tmp_path / "demo.zorv"
    (sources / "empty").mkdir()
    run_program("env", "-C", sources, "zip", *options.split(), path, ".")
    signature = sign(path)

    run_program("unzip", "-t", path)
    assert check_manifest(path) == ["empty"]
    files, control = files_of(path), control_of(path)
    assert signature == files["ZORV/signature.sha256"].decode()
    (tmp_path / "key").write_bytes(run_program("openssl", "x509", "-pubkey", "-noout", stdin=files[SIGNED[1]]))
    covered = {name: control[name] for name in control["signed_attributes"].split(",")}
    assert len(covered) == 43
    for data, proof in (
        (files["ZORV/manifest.sha256"], signature),
        (json.dumps(covered, sort_keys=True, separators=(",", ":")).encode(), control["signature"]),
    ):
        (tmp_path / "proof").write_bytes(base64.b64decode(proof))
        run_program("openssl", "dgst", "-sha256", "-verify", tmp_path / "key", "-signature", tmp_path / "proof", stdin=data)


def test_a_byte_order_mark_does_not_cost_the_package_its_name(tmp_path):
    path = make_zip(tmp_path / "demo.zorv", [("ZORV/control", "\ufeff" + CONTROL)])
    sign(path)
    assert control_of(path)["package"] == "demo-tool"


def test_untouched_entries_stay_byte_for_byte(tmp_path):
    def payload():
        with zipfile.ZipFile(path) as archive, open(path, "rb") as raw:
            for entry in archive.infolist():
                raw.seek(entry.header_offset + 26)
                raw.seek(sum(int.from_bytes(raw.read(2), "little") for _ in range(2)), os.SEEK_CUR)
                yield entry.filename, entry.compress_type, entry.date_time, raw.read(entry.compress_size)

    # Dates from 2038 on are beyond a 32-bit time_t.
    dates = [(2030, 5, 6, 7, 8, 10), (2038, 6, 1, 12, 0, 0), (2040, 2, 29, 1, 2, 4), (2100, 12, 31, 22, 0, 0)]
    path = make_zip(tmp_path / "demo.zorv", dates=dates)
    before = list(payload())
    sign(path)
    after = list(payload())
    assert after[:-4] == before[1:]
    assert [entry[0] for entry in after[-4:]] == SIGNED


def test_each_signing_is_new_but_may_keep_its_date(tmp_path):
    path = make_zip(tmp_path / "demo.zorv", {**FILES, "ZORV/control": CONTROL + "signature_date: 20400102-030405"}.items())
    sign(path, keep_signature_date=True)
    first = control_of(path)
    assert first["signature_date"] == "2040-01-02T03:04:05.000000"
    assert path.stat().st_mtime == datetime.datetime(2040, 1, 2, 3, 4, 5, tzinfo=datetime.UTC).timestamp()
    assert (first["target_os"], first["description"], "tags" in first) == ("windows", "Démo\ntwo", False)
    assert first["icon_sha256sum"] == hashlib.sha256(b"icon").hexdigest()
    both = certificates.path("signer.p12")
    zorvlicences.sign_package(str(path), both, both, certificates.PASSWORD)
    second = control_of(path)
    assert second["package_uuid"] != first["package_uuid"] and second["signature_date"] < "2040"
    assert second["signer_fingerprint"] == first["signer_fingerprint"]


def test_the_manifest_lists_what_extraction_leaves(tmp_path):
    more = [("Setup.PYC", ""), ("a.log", ""), (".git/x", ""), ("twice", "1"), ("twice", "2"), ("zorv/control", CONTROL)]
    path = make_zip(tmp_path / "demo.zorv", [*FILES.items(), *more])
    sign(path, excludes=["*.log"])
    assert files_of(path).keys() == {*FILES, *SIGNED, "a.log", ".git/x", "twice"}
    check_manifest(path, unlisted=["a.log"])
    sign(path, excludes_full=("data\\é.txt",))
    assert "data/é.txt" not in files_of(path)
    check_manifest(path)


@pytest.mark.parametrize("taken", [False, True])
def test_a_name_with_the_old_md5_is_replaced_unless_taken(tmp_path, taken):
    path, standard = make_zip(tmp_path / f"demo_{'a' * 32}.zorv"), tmp_path / "demo-tool_1.0-3_x_windows_PROD.zorv"
    if taken:
        standard.write_text("another")
    sign(path)
    check_manifest(path if taken else standard)
    assert standard.read_text() == "another" if taken else not path.exists()


def test_a_refusal_changes_no_file(tmp_path):
    files = {**FILES, "Update_Package.py": ""}
    del files["setup.py"]
    folder, path = make_folder(tmp_path / "sources", files), make_zip(tmp_path / "demo.zorv", files.items())
    sign(folder)
    check_manifest(folder)
    damaged = shutil.copy(path, tmp_path / "damaged.zorv")
    damaged.write_bytes(damaged.read_bytes().replace(zipfile.ZipFile(path).getinfo("data/é.txt").CRC.to_bytes(4, "little"), b"0000"))
    before = files_of(tmp_path)

    with raises("File Update_Package.py is not allowed in manifest of demo-tool(=1.0-3)"):
        sign(folder, "plain-signer")
    with pytest.raises(Exception, match=r"^Certificate Plain Signer .* scripts \(setup.py, update_package.py\) file"):
        sign(path, "plain-signer")
    with raises("Unable to read zip entry data/é.txt"):
        sign(damaged)
    with raises("Unable to read key data. Either supplied password is wrong"):
        zorvlicences.sign_package(str(path), *signer()[:2], "wrong")
    with raises("Unable to read key data. The key is not an RSA key"):
        sign(path, "ec")
    with raises(f"Can't sign package (=0), no valid localpath or sourcespath given: {tmp_path / 'none'} is no package file nor a folder with ZORV/control"):
        sign(tmp_path / "none")
    for owner, stranger in ("signer", "plain-signer"), ("client", "signer"):
        certificate, key = signer(owner)[0], signer(stranger)[1]
        with raises(f"The private key {key} does not belong to the certificate {certificate}"):
            zorvlicences.sign_package(str(folder), certificate, key, certificates.PASSWORD)
    assert files_of(tmp_path) == before
    sign(path, "plain-signer", excludes_full=["update_package.py"])


@pytest.mark.parametrize(
    "entries, message",
    [
        ([*FILES.items(), ("../evil.txt", "")], "Can't sign package demo-tool(=1.0-3), unsafe filename ../evil.txt"),
        ([*FILES.items(), ("data/C:x", "")], "Can't sign package demo-tool(=1.0-3), unsafe filename data/C:x"),
        ([("ZORV/control", ""), ("setup.py", "")], "Can't sign package {path}, its control gives no package name"),
        ([("ZORV/control", "# package: none\nversion: 1\n")], "Can't sign package {path}, its control gives no package name"),
    ],
)
def test_what_could_never_be_installed_is_not_signed(tmp_path, entries, message):
    path = make_zip(tmp_path / "demo.zorv", entries)
    before = files_of(tmp_path)
    with raises(message.format(path=path)):
        sign(path)
    assert files_of(tmp_path) == before


@pytest.mark.linux_only("a limit on the size of files stands in for the full disk")
@pytest.mark.parametrize("make", [make_zip, make_folder])
def test_a_full_disk_leaves_the_old_package(tmp_path, make):
    files = {**FILES, **{f"file{number}": "" for number in range(100)}}
    path = make(tmp_path / "demo.zorv", files.items() if make is make_zip else files)
    sign(path)
    before = files_of(tmp_path)
    code = """
        import resource, sys, zorvlicences
        resource.setrlimit(resource.RLIMIT_FSIZE, (5000, 5000))
        zorvlicences.sign_package(*sys.argv[1:])
    """
    assert "File too large" in run_python(code, path, *signer(), check=False).stderr
    assert files_of(tmp_path) == before
