import hashlib
import pathlib
import random
import subprocess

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


def test_the_windows_dll_downloads_to_a_volume_that_gives_new_files_another_owner(tmp_path):
    """bindfs gives every file made through it another owner, as FAT, some shares and NFS do."""
    (tmp_path / "disk").mkdir()
    (tmp_path / "mount").mkdir()
    subprocess.run(["bindfs", "--force-user=65534", "--force-group=65534", tmp_path / "disk", tmp_path / "mount"], check=True)
    content = random.Random(4).randbytes(1 << 20)
    code = """
        import sys, zorvlicences as z
        url, target, digest = sys.argv[1:]
        z.zorvwget(url, target, hashhexa=digest)
    """
    try:
        with nginx() as server:
            wine.run_python(code, server.publish("file", content), tmp_path / "mount" / "file", hashlib.sha256(content).hexdigest())
        assert (tmp_path / "mount" / "file").read_bytes() == content
        assert (tmp_path / "mount" / "file").stat().st_uid == 65534
    finally:
        subprocess.run(["fusermount", "-u", tmp_path / "mount"], check=True)


def test_the_windows_dll_downloads_many_small_files_from_a_slow_server_at_once(tmp_path):
    """Each download holds memory and threads for what it has left to receive, in the DLL's 2 GiB."""
    contents = [random.Random(i).randbytes(4096) for i in range(128)]
    code = """
        import concurrent.futures, json, sys, zorvlicences as z
        folder, *jobs = sys.argv[1:]

        def download(job):
            url, digest = job.split()
            try:
                z.zorvwget(url, folder, hashhexa=digest)
            except Exception as error:
                return str(error)

        with concurrent.futures.ThreadPoolExecutor(len(jobs)) as pool:
            print(json.dumps([error for error in pool.map(download, jobs) if error]))
    """
    with nginx("limit_rate 2k;") as server:
        jobs = [f"{server.publish(str(i), data)} {hashlib.sha256(data).hexdigest()}" for i, data in enumerate(contents)]
        result = wine.run_python(code, tmp_path, *jobs)
    assert result.stdout.splitlines()[-1] == "[]", result.stdout[-2000:]
    assert [(tmp_path / str(i)).read_bytes() for i in range(len(contents))] == contents
