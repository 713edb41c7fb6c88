import hashlib
import subprocess

import pytest
import zorvlicences as z
from support import raises

IV = bytes(range(16))


@pytest.mark.linux_only("runs the openssl program")
@pytest.mark.parametrize("size", [0, 15, 16, 1000])
def test_pkcs7_agrees_with_openssl(size):
    def openssl(data, salt, rounds, iv):
        key = hashlib.pbkdf2_hmac("sha256", b"secret", salt, rounds)
        command = ["openssl", "enc", "-aes-256-cbc", "-K", key.hex(), "-iv", iv.hex()]
        return subprocess.run(command, input=data, capture_output=True, check=True).stdout

    data = b"x" * size
    sealed = z.encrypt_aes_pkcs7(data, "secret")
    assert sealed[16:] == openssl(data, b"qelm", 10000, sealed[:16])
    assert z.encrypt_aes_pkcs7(data, b"secret", IV + b"rest", None, 3) == openssl(data, b"", 3, IV)


def test_round_trips_draw_a_new_vector():
    for encrypt, decrypt in (z.encrypt_aes_pkcs7, z.decrypt_aes_pkcs7), (z.encrypt_aes_cbc, z.decrypt_aes_cbc):
        first, second = (encrypt(b"x" * 33, b"k" * 24) for _ in range(2))
        assert first != second and decrypt(first, b"k" * 24) == decrypt(second, b"k" * 24) == b"x" * 33


@pytest.mark.parametrize(
    "vector",
    [
        "c6353568f2bf8cb4d8a580362da7ff7f97",
        "fc00783e0efdb2c1d445d4c8eff7ed2297687268d6ecccc0c07b25e25ecfe5",
        "39312523a78662d5be7fcbcc98ebf5a897687268d6ecccc0c07b25e25ecfe584",
        "97687268d6ecccc0c07b25e25ecfe5849dad8bbb96c4cdc03bc103e1a194bbd839312523a78662d5be7fcbcc98ebf5a8",
    ],
)
def test_stealing_gives_the_rfc_3962_vectors(vector):
    sealed = bytes.fromhex(vector)
    clear = b"I would like the General Gau's Chicken, please, and wonton soup."[: len(sealed)]
    assert z.encrypt_aes_cbc(clear, b"chicken teriyaki", bytes(16)) == sealed
    assert z.decrypt_aes_cbc(sealed, b"chicken teriyaki", bytes(16)) == clear


def test_a_lone_block_takes_no_vector():
    sealed = z.encrypt_aes_cbc(b"I would like the", b"chicken teriyaki", IV)
    assert sealed.hex() == "97687268d6ecccc0c07b25e25ecfe584"
    assert z.decrypt_aes_cbc(b"?" * 16 + sealed, b"chicken teriyaki") == b"I would like the"


@pytest.mark.parametrize(
    "function, arguments, message",
    [
        (z.encrypt_aes_cbc, (IV, b"k" * 15), "TAesCbc.Create(aKeySizeBits=120): 128/192/256 required"),
        (z.encrypt_aes_cbc, (b"x" * 10, IV), "TAesCbc.EncryptCts with Count=10"),
        (z.decrypt_aes_cbc, (b"x" * 20, IV), "TAesCbc.DecryptCts with Count=4"),
        (z.decrypt_aes_cbc, (b"x", IV), "TAesCbc.DecryptCts with Count=0"),
        (z.encrypt_aes_cbc, (IV, IV, b""), "The iv has 0 bytes"),
        (z.decrypt_aes_pkcs7, (b"x", "key"), "TAesCbc.DecryptPkcs7: Invalid Input"),
        (z.decrypt_aes_pkcs7, (b"x" * 32, "key"), "TAesCbc.DecryptPkcs7: Invalid Input"),
        (z.encrypt_aes_pkcs7, (b"x", "key", IV, "salt", 0), "The round count is 0"),
    ],
)
def test_refusals(function, arguments, message):
    with raises(message):
        function(*arguments)
