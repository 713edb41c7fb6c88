import json
import os
import random
import struct

import pytest
import zorvlicences as z
from support import raises, run_program
from support.certificates import path, read

SIGNED = read("signed32.exe")
DIRECTORY = struct.unpack_from("<I", SIGNED, 0x3C)[0] + 152
TABLE = struct.unpack_from("<I", SIGNED, DIRECTORY)[0]


def patched(offset, data):
    return SIGNED[:offset] + data + SIGNED[offset + len(data) :]


@pytest.fixture
def target(tmp_path):
    return str(tmp_path / "stuffé.exe")


@pytest.mark.linux_only("runs osslsigncode")
@pytest.mark.parametrize("bits", [32, 64])
def test_the_signature_stays_valid(bits, target):
    for text in b"x", "é".encode() * 25000:
        assert z.stuff_exe_certificate(path(f"signed{bits}.exe"), target, text) is True
        assert z.get_exe_certificate_stuff(target) == text
        assert b"verification: ok" in run_program("osslsigncode", "verify", "-CAfile", path("ca.crt"), "-in", target)


def test_layout_and_escapes(target):
    z.stuff_exe_certificate(path("signed32.exe"), target, b"-" * 296 + b"~~0~~~~")
    assert z.get_exe_certificate_stuff(target) == b"-" * 296 + b"\0~"
    with open(target, "rb") as file:
        stuffed = file.read()
    size = len(stuffed) - TABLE
    assert size % 8 == 0
    assert stuffed[: TABLE + 4] == patched(DIRECTORY + 4, struct.pack("<I", size))[:TABLE] + struct.pack("<I", size)
    dummy = stuffed[stuffed.index(b"\xa5\xab\x02\x012C01---") - 310 :]
    assert dummy.startswith(b"\x30\x82" + struct.pack(">H", 702 - 4))
    with raises(f"Error stuffing exe: {target} is already stuffed"):
        z.stuff_exe_certificate(target, target + "2", "x")


REFUSALS = [
    (SIGNED, "", "Nothing to Stuff in %"),
    (SIGNED, "x" * 60001, "Too much data (58.5 KB) to Stuff within %"),
    (SIGNED, "x" * 60000, "Too much data (58.5 KB) to Stuff within %"),
    (SIGNED, "a~0", "Stuff should be pure Text for %"),
    (SIGNED[:1000], "x", "% read error"),
    (patched(0x3C, b"\xfe\xff\xff\xff"), "x", "% is not a PE executable"),
    (read("plain64.exe"), "x", "% has no signature"),
    (SIGNED + b"\0", "x", "% should end with a certificate"),
    (patched(DIRECTORY, struct.pack("<II", 2**32 - 8, len(SIGNED) + 8)), "x", "% should end with a certificate"),
    (patched(TABLE + 6, b"\1"), "x", "% unsupported signature"),
    (read("short-signature.exe"), "x", "No signature found in %"),
    (patched(TABLE + 8, b"\x31"), "x", "Parsing SEQ: 49 instead of 48"),
    (patched(TABLE + 9, b"\x83"), "x", "Wrong fixme in %"),
    (patched(TABLE + 10, b"\xff"), "x", "Truncated signature in %"),
    (patched(TABLE + 13, b"\x82\xff"), "x", "Wrong cert ending in %"),
]


def test_a_refusal_leaves_no_file(tmp_path, target):
    source = tmp_path / "source.exe"
    for content, text, message in REFUSALS:
        source.write_bytes(content)
        with raises("Error stuffing exe: " + message.replace("%", str(source))):
            z.stuff_exe_certificate(str(source), target, text)
        assert os.listdir(tmp_path) == ["source.exe"]


def test_the_source_is_never_the_target(tmp_path):
    source = tmp_path / "source.exe"
    source.write_bytes(SIGNED)
    for other_name in str(source), os.path.join(tmp_path, ".", "source.exe"):
        with raises(f"Error stuffing exe: MainFile=NewFile={source}"):
            z.stuff_exe_certificate(str(source), other_name, "x")
    assert source.read_bytes() == SIGNED


def test_config_descriptions(target):
    for name in "plain32.exe", "signed64.exe":
        assert z.get_exe_certificate_stuff(path(name)) == b""
        assert z.get_exe_config_descriptions(path(name)) == []
    with raises("Error getting stuff from exe: "):
        z.get_exe_config_descriptions(path("ca.crt"))

    config = {"name": "office", "global": {"a": 1, "b": "x"}, "certificates": {"c1": "PEM", "c2": "PEM"}}
    text = 'name: office\r\nglobal: \r\n\ta: 1,\r\n\tb: "x"\r\ncertificates: "c1","c2"\r\nserver_certificates: \r\n'
    for carried, descriptions in [
        (json.dumps([config, json.dumps(config), "{"]), [text, text, "ERROR: Bad json"]),
        (json.dumps({"office": config}), [text]),
        ("no JSON", []),
    ]:
        z.stuff_exe_certificate(path("signed64.exe"), target, carried)
        assert z.get_exe_config_descriptions(target) == descriptions


def test_properties():
    for name, arch in ("plain32.exe", "I386"), ("signed64.exe", "Amd64"):
        assert list(z.get_pefile_properties(exe_filename=path(name)).items()) == [
            ("FullFileName", path(name)),
            ("FileSize", len(read(name))),
            ("FileVersionNum", "1.2.300.40000"),
            ("IsWin64", arch == "Amd64"),
            ("Arch", arch),
            ("CodePage", 1200),
            ("Language", 0x40C),
            ("LanguageName", "French"),
            ("CompanyName", "Société"),
            ("Comments", ""),
            ("ProductVersion", "1.2"),
        ]
    for name in "short-signature.exe", "ca.crt", "missing.exe":
        assert z.get_pefile_properties(path(name)) == {}


@pytest.mark.linux_only("bulk data, for the sanitizers")
def test_damaged_executables_are_read_within_bounds(tmp_path, target):
    source = tmp_path / "damaged.exe"
    chance = random.Random(1)
    resource = SIGNED.index("VS_VERSION_INFO".encode("utf-16-le"))
    places = [*range(0x3C, 0x240), *range(resource - 100, resource + 400), *range(TABLE, TABLE + 80)]
    for attempt in range(2000):
        content = bytearray(SIGNED)
        for place in chance.sample(places, 6):
            content[place] = chance.choice([0, 0x80, 0xFF, chance.randrange(256)])
        source.write_bytes(content)
        assert isinstance(z.get_pefile_properties(str(source)), dict)
        if attempt % 10 == 0:
            try:
                z.stuff_exe_certificate(str(source), target, "text")
            except Exception as error:
                assert str(error).startswith("Error stuffing exe: ")
            else:
                assert z.get_exe_certificate_stuff(target) == b"text"
