import base64
import datetime
import json

import pytest
import zorvlicences as z
from support import raises, run_program, run_python
from support.certificates import PASSWORD, path, read

DOCUMENT = {"name": "é😀\x7f/\x1f\n", "sizes": [1.0, 1e-7, 0.1 + 0.2, 2**70, -5], "B": {"z": None, "a": True}}
BAD_SIGNATURE = "ERROR: Signature can not be checked with supplied trusted certificates. Reason: "


def canonical(document, names):
    return json.dumps({name: document[name] for name in sorted(names)}, separators=(",", ":")).encode()


def sign(signer="signer", document=DOCUMENT, **options):
    key, chain = read(signer + ".key"), read(signer + "-chain.crt")
    return json.loads(z.sign_json_data(json.dumps(document), key, cert_pem=chain, **options))


def verify(document, *certificates):
    return z.verify_json_data(json.dumps(document), read(*(name + ".crt" for name in certificates)))


def refused(reason):
    return raises("Error in verify_json_data: " + reason)


def test_canonical_text():
    document = {**DOCUMENT, "é": 1, "nam": 2, "signature": "x"}
    expected = canonical(document, set(document) - {"signature"}).replace(b"\\u007f", b"\x7f")
    assert z.serialize_for_signature(json.dumps(document, ensure_ascii=False, indent=1)) == expected
    for text, result in [
        ('{"b":1,"a":2,"signed_attributes":["b","missing","b"]}', b'{"b":1}'),
        ('{"b":1,"signed_attributes":["signature"]}', b"{}"),
        ('{"b":1,"a":2,"b":3,"signed_attributes":"a"}', b'{"a":2,"b":3,"signed_attributes":"a"}'),
    ]:
        assert z.serialize_for_signature(text) == result
    with raises("SerializeForSignature: data is not an object"):
        z.serialize_for_signature("[]")
    with raises("SerializeForSignature: data is not a valid json object"):
        z.serialize_for_signature("{")


@pytest.mark.linux_only("runs the openssl program")
def test_openssl_makes_the_same_signature():
    signed = sign(document={**DOCUMENT, "name": "é😀"})
    text = canonical(signed, signed["signed_attributes"])
    theirs = run_program("openssl", "dgst", "-sha256", "-sign", path("signer.key"), stdin=text)
    assert signed["signature"] == base64.b64encode(theirs).decode()


def test_signature_members():
    signed = sign(signature_date="2024-05-01 12:30:00")
    date, signer, certificate, names = "signature_date", "signer", "signer_certificate", "signed_attributes"
    assert list(signed) == [*DOCUMENT, date, signer, certificate, names, "signature"]
    assert signed[names] == [*DOCUMENT, certificate, signer, date, names]
    assert signed["signature_date"] == "2024-05-01T12:30:00.000000"
    assert signed["signer"] == "Test Signer"
    assert signed["signer_certificate"].encode() == read("signer-chain.crt")

    again = sign("plain-signer", {**signed, "signer_fingerprint": ""}, join_signed_attributes=True)
    assert again["signed_attributes"].split(",") == [name for name in again if name != "signature"]
    assert again["signer_fingerprint"] == z.x509_fingerprint(read("plain-signer.crt"), "sha256")
    age = datetime.datetime.utcnow() - datetime.datetime.fromisoformat(again["signature_date"])
    assert abs(age) < datetime.timedelta(minutes=10)
    assert verify(again, "ca") is True


def test_accepted_signers():
    bare = sign(include_signer_certificates=False)
    named = sign(document={"signer_fingerprint": ""}, include_signer_certificates=False)
    from_bundle = json.loads(z.sign_json_data("{}", read("signer-old.p12"), PASSWORD))
    assert "signer_certificate" not in bare
    assert verify(bare, "signer")
    assert verify(named, "ca", "intermediate", "signer")
    assert verify(from_bundle, "ca", "intermediate")
    assert verify(sign("expired"), "ca")
    assert verify({**sign(), "not signed": 1}, "intermediate")


def test_refused_signers():
    cases = ("signer", ["other-ca", "ca"]), ("signer", []), ("misissued", ["ca"]), ("self-signed", ["ca"])
    for signer, trusted in cases:
        signed = sign(signer)
        fingerprint = z.x509_fingerprint(read(signer + ".crt"), "sha256")
        with refused(f"ERROR: Signer {signed['signer']} (sha256 {fingerprint}) is not trusted. Reason: "):
            verify(signed, *trusted)
    with refused(BAD_SIGNATURE + "Test Root CA: Error InvalidSignature\r\n"):
        verify(sign(include_signer_certificates=False), "ca", "signer")


@pytest.mark.parametrize(
    "change, reason",
    [
        ({"name": "other"}, BAD_SIGNATURE + "Error InvalidSignature"),
        ({"B": {"a": True, "z": None}}, BAD_SIGNATURE),
        ({"signature": None}, BAD_SIGNATURE),
        ({"signer_certificate": read("plain-signer-chain.crt").decode()}, BAD_SIGNATURE),
        ({"signer_certificate": "-----END CERTIFICATE-----" + read("signer-chain.crt").decode()}, BAD_SIGNATURE),
        ({"signed_attributes": "signer,signature_date,signed_attributes"}, BAD_SIGNATURE),
        ({"signed_attributes": ["signer", "signed_attributes"]}, "Attribute signature_date must be signed"),
        ({"signed_attributes": []}, "Missing signed_attributes information."),
    ],
    ids=range(8),
)
def test_tampering_is_refused(change, reason):
    with refused(reason):
        verify({**sign(), **change}, "ca")


def test_an_appended_duplicate_breaks_the_signature():
    with refused(BAD_SIGNATURE):
        z.verify_json_data(json.dumps(sign())[:-1] + ',"name":"other"}', read("ca.crt"))


def test_errors():
    with raises("Bad JSON data"):
        z.verify_json_data("{", read("ca.crt"))
    with raises("Unable to load certificates from supplied data. Not PEM data."):
        verify({**sign(), "signer_certificate": "x"}, "ca")
    with raises("Attribute a,b can not be signed"):
        sign(document={"a,b": 1}, join_signed_attributes=True)
    with raises("Can't decrypt private key with given password"):
        z.sign_json_data("{}", read("signer-encrypted.key"), "wrong", read("signer.crt"))
    with raises("Unable to read certificate/key data. PEM data is empty"):
        z.sign_json_data("{}", read("signer.key"))
    with raises("Unable to read key data. The key is not an RSA key"):
        sign("ec")
    # A signature that no holder of the certificate could ever verify.
    with raises("The private key does not belong to the certificate Test Signer issued by CN=Test Interm"):
        z.sign_json_data("{}", read("plain-signer.key"), cert_pem=read("signer-chain.crt"))


@pytest.mark.linux_only("Windows has no variable that moves the log folder")
def test_the_log_tells_what_the_checks_read(tmp_path):
    code = """
        import json, sys, zorvlicences as z
        key, chain, ca = (open(sys.argv[1] + "/" + name).read() for name in ("signer.key", "signer-chain.crt", "ca.crt"))
        z.verify_json_data(z.sign_json_data(json.dumps({"a": 1}), key, cert_pem=chain), ca)
        z.get_system_cabundle_path()
    """
    run_python(code, path(""), "-ldebug", env={"XDG_STATE_HOME": str(tmp_path)})
    lines = [line.split(maxsplit=3)[2:] for log in tmp_path.glob("*.log") for line in log.read_text().splitlines()]
    for level, text in [
        ("+", "TX509CertificatesChainHelper.InitFromPEM"),
        ("+", "AddCertificates"),
        ("+", "GetCertificatesChainFromFingerprint Test Signer"),
        ("+", "GetSystemCABundlePath"),
        ("info", "GetSystemCABundlePath: " + z.get_system_cabundle_path()),
    ]:
        assert [level, text] in lines
