"""Downloads and server certificates, against nginx and tinyproxy."""

import hashlib
import os
import pathlib
import random
import subprocess
import sys

import pytest
import zorvlicences as z
from support import certificates, raises
from support.http_servers import PROXY_ADDRESS, free_port, nginx, tinyproxy, wait_for

pytestmark = pytest.mark.linux_only("nginx and tinyproxy are Linux programs")

CONTENT = random.Random(2).randbytes(8 << 20)
DIGEST = hashlib.sha256(CONTENT).hexdigest()
CA = certificates.path("ca.crt")
CLIENT = [certificates.path("client.crt"), certificates.path("client-encrypted.key"), certificates.PASSWORD]
CLIENTS_ONLY = f"ssl_verify_client on; ssl_client_certificate {CA};"


@pytest.fixture(autouse=True)
def private_temporary_folder(tmp_path, monkeypatch):
    monkeypatch.setenv("TEMP", str(tmp_path))


def test_a_killed_download_resumes(road, target):
    with nginx(certificate="server") as server:
        url = server.publish("big file", CONTENT)
        os.utime(server.root / "big file", (0, 1234567890))
        code = "import sys, zorvlicences as z; z.zorvwget(*sys.argv[1:3], verify_cert=False, limit_bandwidth=1)"
        part = pathlib.Path(f"{target}.part")
        with subprocess.Popen([sys.executable, "-c", code, url, target]) as victim:
            wait_for(lambda: part.exists() and part.stat().st_size > 100_000)
            victim.kill()
        size = part.stat().st_size
        z.zorvwget(url, str(target), hashhexa=DIGEST, verify_cert=CA)
        assert [(entry["range"], entry["sni"]) for entry in server.requests(3) if entry["status"] == 206] == [
            (f"bytes={size}-", "localhost")
        ]
    assert target.read_bytes() == CONTENT and target.stat().st_mtime == 1234567890


@pytest.mark.parametrize(
    "certificate, address, ca, problem",
    [
        ("server", "127.0.0.1", "other-ca.crt", "unable to get local issuer"),
        ("server", "127.0.0.1", "intermediate.crt", "unable to get issuer"),
        ("server", "127.0.0.1", None, "unable to get local issuer"),
        ("server", "127.0.0.2", "ca.crt", "hostname mismatch"),
        ("wildcard", "127.0.0.1", "ca.crt", "hostname mismatch"),
        ("expired-server", "127.0.0.1", "ca.crt", "has expired"),
    ],
)
def test_an_unverified_connection_serves_no_verified_download(road, target, certificate, address, ca, problem):
    with nginx(certificate=certificate, address=address) as server:
        url = server.publish("file", b"content")
        assert z.zorvwget(url, str(target), verify_cert="False")
        with pytest.raises(Exception, match="certificate verify failed: .*" + problem):
            z.zorvwget(url, str(target), verify_cert=ca and certificates.path(ca))


def test_client_certificates(road, target):
    with nginx(CLIENTS_ONLY, "server") as server:
        url = server.publish("file", b"content").replace("localhost", "127.0.0.1")
        bundle = certificates.path("client.p12")
        for cert in CLIENT, [bundle, bundle, certificates.PASSWORD]:
            assert z.zorvwget(url, str(target), verify_cert=CA, cert=cert)
        for cert, message in (
            (CLIENT[:1], "failed as 400 Bad Request"),
            (CLIENT[:2], "Cannot use the private key"),
            (CLIENT[:2] + ["wrong"], "Cannot use the private key"),
            ([CLIENT[0], certificates.path("server.key")], "does not belong to the certificate"),
        ):
            with pytest.raises(Exception, match=message):
                z.zorvwget(url, str(target), verify_cert=CA, cert=cert)


def test_a_redirection_is_verified_and_gets_no_credentials(road, target):
    optional_client = CLIENTS_ONLY.replace(" on;", " optional;") + "if ($ssl_client_s_dn) { return 403; }"
    with nginx(optional_client, "server") as other, nginx(f"return 302 {other.url}/file;", "server") as secure:
        with nginx(f"return 302 {other.url}/file;") as plain:
            other.publish("file", CONTENT)
            for first in secure, plain:
                pathlib.Path(f"{target}.part").write_bytes(CONTENT[:1000])
                z.zorvwget(first.url, str(target), hashhexa=DIGEST, verify_cert=CA, cert=CLIENT, bearer_token="t")
                assert [entry["authorization"] for entry in first.requests(1)] == ["Bearer t"]
                target.unlink()
            seen = [(entry["status"], entry["authorization"]) for entry in other.requests(4)]
            assert seen == [(200, ""), (206, "")] * 2
            with pytest.raises(Exception, match="certificate verify failed"):
                z.zorvwget(plain.url, str(target), verify_cert=certificates.path("other-ca.crt"))


@pytest.mark.parametrize("certificate", [None, "server"])
def test_goes_through_the_proxy_only_when_told(road, target, certificate, monkeypatch):
    with nginx(certificate=certificate) as server, tinyproxy("BasicAuth me pw") as proxy:
        url = server.publish("file", CONTENT).replace("localhost", "127.0.0.1")
        monkeypatch.setenv("http_proxy", "http://" + proxy)
        monkeypatch.setenv("https_proxy", "http://" + proxy)
        for http_proxy in None, f"http://me:pw@{proxy}", "http://:bad":
            z.zorvwget(url, str(target.parent), http_proxy, verify_cert=CA, hashhexa=DIGEST)
        assert [entry["client"] for entry in server.requests(3)] == ["127.0.0.1", PROXY_ADDRESS, "127.0.0.1"]
        with pytest.raises(Exception, match="407 Proxy Authentication Required"):
            z.zorvwget(url, str(target), proxy, verify_cert=CA)


def test_a_stripped_bundle_holds_the_issuers_and_is_kept_for_its_age(tmp_path, target):
    bundle = tmp_path / "bundle.crt"
    bundle.write_bytes(certificates.read("other-ca.crt", "ca.crt"))
    system_bundle = z.get_system_cabundle_path()
    with nginx(certificate="server") as server:
        assert z.get_stripped_down_server_ca_bundle_path(server.url) == system_bundle
        path = pathlib.Path(z.get_stripped_down_server_ca_bundle_path(server.url.upper(), ca_bundle_path=str(bundle)))
        assert path == tmp_path / "zorv" / "cacert-stripped" / "localhost-issuer.crt"
        assert path.read_bytes() == certificates.read("ca.crt")
        assert z.zorvwget(server.publish("file", b"content"), str(target))

    assert z.clear_stripped_down_ca_cache() and path.exists()
    os.utime(path, (0, path.stat().st_mtime - 1000))
    assert z.get_stripped_down_server_ca_bundle_path(server.url) == str(path)
    assert z.get_stripped_down_server_ca_bundle_path(server.url, max_age_secs=900) == system_bundle
    assert z.clear_stripped_down_ca_cache() and not path.exists()
    path.touch()
    assert z.clear_stripped_down_ca_cache(force=True) and not path.exists()
    assert z.get_stripped_down_server_ca_bundle_path("https://") == ""


def test_saves_a_servers_chain(tmp_path):
    folder = tmp_path / "new"
    with nginx(certificate="wildcard") as server, tinyproxy() as proxy:
        url = f"https://127.0.0.1:{server.port}"
        for http_proxy in None, proxy:
            path = z.get_peer_cert_chain_from_server(url, str(folder), http_proxy, fail_if_exists=True)
            assert path == str(folder / "example.test.crt")
            assert pathlib.Path(path).read_bytes() == certificates.read("wildcard-chain.crt")
        pathlib.Path(path).write_bytes(certificates.read("ca.crt"))
        with raises(f"The certificate file {path} already exists"):
            z.get_peer_cert_chain_from_server(url, str(folder), fail_if_exists=True)
        assert z.get_peer_cert_chain_from_server(url, str(folder)) == path
        assert z.get_peer_cert_chain_from_server(url, str(folder), "http://:bad") == ""
        assert z.get_server_ca(url) is None
    with nginx() as plain, raises('"GetPeerCertChainFromServer connect'):
        z.get_peer_cert_chain_from_server(plain.url, str(folder))
    with raises("No certificate returned from  GetPeerCertChainFromServer"):
        z.get_peer_cert_chain_from_server(f"https://127.0.0.1:{free_port()}", str(folder))


def test_finds_a_root_that_the_server_presents():
    with nginx(certificate="other-ca") as server:
        assert z.get_server_ca(server.url).encode() == certificates.read("other-ca.crt")
