import base64
import struct
import time
import zlib

import pytest
import zorvlicences as z
from support import raises, run_program

SECRET = base64.b32encode(b"12345678901234567890").decode()


def test_codes_of_rfc_6238():
    for seconds, code in (59, 287082), (1111111109, 81804), (1234567890, 5924), (20000000000, 353130):
        assert z.totp_calculate(SECRET, seconds // 30) == code
    assert z.totp_calculate("mfrgg", 5) == z.totp_calculate("MFRGG===", 5)


@pytest.mark.linux_only("runs oathtool")
def test_oathtool_agrees():
    for length in 1, 12, 13, 14, 20, 100:
        secret = z.totp_generate_secret(length)
        assert len(base64.b32decode(secret)) == length
        assert z.totp_calculate(secret, 1000) == int(run_program("oathtool", "--totp", "-b", "-N@30000", secret))


def test_validation():
    for step, window, accepted in (100, 0, True), (101, 0, False), (99, 1, True), (101, 1, True), (102, 1, False):
        assert z.totp_validate(SECRET, z.totp_calculate(SECRET, step), window, 3029) is accepted
    now = z.totp_calculate(SECRET, int(time.time()) // 30)
    assert z.totp_validate(SECRET, now) and z.totp_validate(SECRET, z.totp_calculate(SECRET))
    assert not z.totp_validate(SECRET, now, timestamp=0)
    assert z.totp_validate(SECRET, z.totp_calculate(SECRET, 2000), 1000, 3000 * 30)


@pytest.mark.parametrize("window", [-1, 1001, 2**31 - 1])
def test_a_window_beyond_a_thousand_steps_is_refused(window):
    with raises("window_size must lie between 0 and 1000", ValueError):
        z.totp_validate(SECRET, 0, window)


@pytest.mark.parametrize("secret", ["", "====", "A", "not base32!"])
def test_a_bad_secret_has_no_codes(secret):
    assert z.totp_validate(secret, 328482, 0, 0) is False  # the code of the empty key
    with raises("The TOTP secret is empty or not Base32"):
        z.totp_calculate(secret)


def test_registration():
    assert len(z.totp_generate_secret(0)) == 32 and z.totp_generate_secret() != z.totp_generate_secret()
    assert z.totp_build_register_url("A é", "b@c:d", "AB==") == (
        "otpauth://totp/A%20%C3%A9:b%40c%3Ad?secret=AB==&issuer=A%20%C3%A9&digits=6&period=30"
    )


@pytest.mark.linux_only("runs zbarimg")
def test_zbar_reads_our_codes(tmp_path):
    for text in "12345", "otpauth://totp/é?secret=" + SECRET * 10:
        (tmp_path / "code.png").write_bytes(z.build_qrcode_png(text))
        assert run_program("zbarimg", "-q", "--raw", "--nodbus", "-Sbinary", tmp_path / "code.png") == text.encode()


def test_the_console_code_is_the_image():
    rows = z.build_qrcode_console("hello", TT=(1, 1), TF=(1, 0), FT=(0, 1), FF=(0, 0))
    assert (len(rows), len(rows[0])) == (13, 23)
    modules = [[0, *(cell[half] for cell in row), 0] for row in rows for half in (0, 1)]

    png = z.build_qrcode_png("hello", 1)
    assert struct.unpack_from(">II", png, 16) == (25, 25)
    lines = zlib.decompress(png[41:-16])
    pixels = [[1 - (lines[y * 5 + 1 + x // 8] >> 7 - x % 8 & 1) for x in range(25)] for y in range(25)]
    assert modules == [*pixels, [0] * 25]
    assert pixels[10][2:4] == [1, 0]  # the masked mark of level M
    assert z.build_qrcode_console("hello") == [[""] * 23] * 13


def test_impossible_codes():
    for size in 0, -1, 2**31 - 1:
        with raises(f"The size is {size}, but must be from 1 to "):
            z.build_qrcode_png("x", size)
    with pytest.raises(Exception, match="capacity"):
        z.build_qrcode_png("x" * 3000)


def test_jwt():
    payload = base64.urlsafe_b64encode('{"exp":1,"sub":"é???","aud":[1.5]}'.encode()).decode()
    assert payload.endswith("=") and "_" in payload
    for middle in payload, payload.rstrip("="):
        assert z.jwt_unsafe_parse(f"garbage.{middle}.") == {"exp": 1, "sub": "é???", "aud": [1.5]}
    for token in None, "abc", f"a.{payload}", "a.W10.c", "a.!.c":
        with raises("Invalid JWT"):
            z.jwt_unsafe_parse(token)


@pytest.mark.linux_only("runs ktutil")
def test_klist_reads_what_ktutil_wrote(tmp_path):
    keytab = tmp_path / "test.keytab"
    for principal, version in ("HTTP/host.corp.test@CORP.TEST", 300), ("alice@CORP.TEST", 2):
        script = f"addent -password -p {principal} -k {version} -e aes256-cts-hmac-sha1-96\nsecret\nwkt {keytab}\n"
        run_program("ktutil", stdin=script.encode())
    first, second = z.klist(str(keytab))
    assert f"(0x{first.pop('key').hex()})".encode() in run_program("klist", "-kK", keytab)
    assert abs(first.pop("timestamp") - time.time()) < 600
    assert first == dict(principal="HTTP/host.corp.test@CORP.TEST", key_version=300, enc_type=18, name_type=1)
    assert (second["principal"], second["key_version"]) == ("alice@CORP.TEST", 2)


def test_klist_skips_holes_and_refuses_damage(tmp_path):
    keytab = tmp_path / "test.keytab"
    with raises(f"keytab file {keytab} does not exist."):
        z.klist(str(keytab))
    entry = b"\0\1\0\1R\0\1a" + struct.pack(">IIBH", 1, 2**32 - 1, 7, 23) + b"\0\2ky" + bytes(4)
    content = b"\5\2" + struct.pack(">i3xi", -3, len(entry)) + entry
    keytab.write_bytes(content)
    assert z.klist(str(keytab)) == [
        dict(principal="a@R", key_version=7, timestamp=2**32 - 1, enc_type=23, name_type=1, key=b"ky")
    ]
    for damaged in b"", b"\5\3", b"\5\2\x80\0\0\0", content[:-1], content.replace(b"\0\2ky", b"\0\7ky"):
        keytab.write_bytes(damaged)
        with raises(f"Unable to read keytab file {keytab}"):
            z.klist(str(keytab))
