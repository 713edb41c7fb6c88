import hashlib
import pathlib
import random

import pytest
from support import certificates, wine
from support.http_servers import nginx

pytestmark = pytest.mark.drives_wine


def test_the_windows_dll_resumes_a_tls_download_from_nginx(tmp_path):
    content = random.Random(3).randbytes(8 << 20)
    (tmp_path / "file.part").write_bytes(content[:100_000])
    files = [pathlib.Path(certificates.path(name)) for name in ("ca.crt", "client.crt", "client-encrypted.key")]
    code = """
        import sys, zorvlicences as z
        url, target, digest, ca, *cert = sys.argv[1:]
        z.zorvwget(url, target, hashhexa=digest, verify_cert=ca, cert=cert)
    """
    with nginx(f"ssl_verify_client on; ssl_client_certificate {files[0]};", "server") as server:
        url = server.publish("file", content)
        digest = hashlib.sha256(content).hexdigest()
        wine.run_python(code, url, tmp_path / "file", digest, *files, certificates.PASSWORD)
        assert [entry["status"] for entry in server.requests(2)] == [200, 206]
    assert (tmp_path / "file").read_bytes() == content
