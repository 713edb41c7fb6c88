import base64
import hashlib
import pathlib
import ssl
import struct
import subprocess

import pytest
import zorvlicences as z
from support import raises, run_program, run_python
from support.certificates import PASSWORD, path, read

with_openssl = pytest.mark.linux_only("runs the openssl program")
DATA = b"data\0\xff" * 20
CERTIFICATE, KEY, LOCKED_KEY = read("signer.crt"), read("signer.key"), read("signer-encrypted.key")


@with_openssl
def test_signatures_agree_with_openssl():
    theirs = base64.b64encode(run_program("openssl", "dgst", "-sha256", "-sign", path("signer.key"), stdin=DATA))
    assert z.rsa_verify(DATA, theirs, CERTIFICATE) is True
    for form in (
        "rsa -traditional -aes128 -passout pass:secret",
        "rsa -traditional -outform DER",
        "pkcs8 -topk8 -outform DER -passout pass:secret",
    ):
        key = run_program("openssl", *form.split(), stdin=KEY)
        assert z.rsa_sign(key, PASSWORD, DATA) == theirs


def test_sign_and_verify():
    signature = z.rsa_sign(KEY, b"", DATA)
    for key in LOCKED_KEY, CERTIFICATE + LOCKED_KEY, read("signer.p12"), read("signer-old.p12"):
        assert z.rsa_sign(key, PASSWORD + "\0ignored", DATA) == signature
    assert z.rsa_verify(DATA, signature, CERTIFICATE) is True
    for data, bad, certificate in (b"other", signature, "signer"), (DATA, b"?", "signer"), (DATA, signature, "ec"):
        assert z.rsa_verify(data, bad, read(certificate + ".crt")) is False
    with raises("Unable to load certificate"):
        z.rsa_verify(DATA, signature, KEY)
    for key, password in (LOCKED_KEY, "wrong"), (LOCKED_KEY, ""), (LOCKED_KEY, "x" * 5000), (b"", ""):
        with raises("Unable to sign data. Check key and password", ValueError):
            z.rsa_sign(key, password, DATA)


def test_openssl_never_prompts():
    result = run_python(
        """
        import sys, zorvlicences as z
        header = "-----\\nProc-Type: 4,ENCRYPTED\\nDEK-Info: AES-128-CBC," + "0" * 32 + "\\n\\n"
        key, certificate = (open(name).read() for name in sys.argv[1:])
        locked = certificate.replace("-----\\n", header, 1)
        for function, pem in (z.rsa_decrypt, key), (z.rsa_encrypt, locked), (z.verify_json_data, locked):
            try:
                function("{}", pem)
            except Exception:
                print("refused")
        """,
        path("signer-encrypted.key"),
        path("signer.crt"),
    )
    assert (result.stdout, result.stderr) == ("refused\n" * 3, "")


def test_encrypt_and_decrypt():
    for clear in b"", DATA * 100:
        assert z.rsa_decrypt(z.rsa_encrypt(clear, CERTIFICATE), KEY) == clear
    data = z.rsa_encrypt(DATA, CERTIFICATE)
    for key, password in (KEY, None), (LOCKED_KEY, PASSWORD), (LOCKED_KEY, PASSWORD.encode()):
        assert z.rsa_decrypt(data, key, password) == DATA
    for bad, key in (data, read("ca.key")), (data, read("ec.key")), (data[:-1], KEY), (b"", KEY), (b"\xff" * 256, KEY):
        assert z.rsa_decrypt(bad, key) == b""
    with raises("Can't decrypt private key with given password"):
        z.rsa_decrypt(data, LOCKED_KEY, "wrong")
    with raises("Bad type for password. Must be bytes or str"):
        z.rsa_decrypt(data, KEY, 1)
    with raises("RSA encryption failed"):
        z.rsa_encrypt(DATA, read("ec.crt"))


@with_openssl
def test_encryption_agrees_with_openssl():
    oaep = "openssl", "pkeyutl", "-pkeyopt", "rsa_padding_mode:oaep", "-inkey", path("signer.key")
    assert z.rsa_decrypt(run_program(*oaep, "-encrypt", stdin=DATA), KEY) == DATA

    data = z.rsa_encrypt(DATA, CERTIFICATE)
    wrapped_size, clear_size, iv = struct.unpack_from("<HI16s", data)
    key = run_program(*oaep, "-decrypt", stdin=data[22 : 22 + wrapped_size])
    text = data[22 + wrapped_size :]
    assert clear_size == len(text)
    assert run_program("openssl", "aes-128-ctr", "-d", "-K", key.hex(), "-iv", iv.hex(), stdin=text) == DATA


@pytest.mark.parametrize("function", [z.rsa_sign, z.rsa_verify, z.rsa_encrypt, z.rsa_decrypt])
def test_bad_arguments_are_value_errors(function):
    with raises("Bad arguments. Must be ", ValueError):
        function(b"data", 1)


def test_fingerprints():
    der = ssl.PEM_cert_to_DER_cert(read("ec.crt").decode())
    assert z.x509_fingerprint(read("ec.crt")) == hashlib.sha1(der).hexdigest()
    assert z.x509_fingerprint(pem=der, md="sha256") == hashlib.sha256(der).hexdigest()
    with raises("Bad algo:SHA1"):
        z.x509_fingerprint(der, "SHA1")


@pytest.mark.parametrize(
    "password, complex, fault",
    [
        ("abcdefghij", False, None),
        ("aéééééééé", False, "at least 10"),
        ("a" * 201, False, "at most 200"),
        ("ABCDEFGH12", False, "lower-case"),
        ("abcde fghij", False, "space"),
        ("a" * 17 + "B1!", True, None),
        ("a" * 16 + "B1!", True, "at least 20"),
        ("a" * 18 + "1!", True, "upper-case"),
        ("a" * 18 + "B!", True, "digit"),
        ("a" * 18 + "B1&<>[\\]^`|~", True, "punctuation"),
    ],
)
def test_password_rules(password, complex, fault):
    answer = z.check_password_complexity(password, complex)
    assert fault in answer if fault else answer is None


def test_no_code_signing_certificate_is_built_in_by_default():
    with raises("No code-signing certificate was built into this module"):
        z.get_code_signing_hyx_pem()


@pytest.mark.linux_only("runs the build's own tools")
def test_the_build_embeds_a_certificate_and_nothing_else(tmp_path):
    root = pathlib.Path(__file__).parents[3]
    pem, source = tmp_path / "given.pem", tmp_path / "embedded.cpp"

    def embeds(content):
        pem.write_bytes(content)
        command = ["cmake", f"-DPEM={pem}", f"-DSOURCE={source}", "-P", root / "cmake/embed_certificate.cmake"]
        return subprocess.run(command, capture_output=True).returncode == 0

    assert not any(map(embeds, [CERTIFICATE + KEY, CERTIFICATE[:-200], b""]))
    given = "é; \"note\"\r\n".encode() + CERTIFICATE.replace(b"\n", b"\r\n")
    assert embeds(given)
    main = b'#include <cstdio>\nint main() { fputs(zorv::GetCodeSigningCertificatePem().data(), stdout); }'
    compiler = "g++", "-std=c++20", f"-I{root}/src", "-xc++", "-", "-o", tmp_path / "print"
    run_program(*compiler, stdin=source.read_bytes() + main)
    assert run_program(tmp_path / "print") == given
