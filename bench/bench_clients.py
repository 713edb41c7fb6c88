import http.client
import os
import subprocess
import tempfile
from pathlib import Path

import zorvlicences as z
from harness import compare, report
from support.http_servers import nginx

BUILD = Path(__file__).parents[1] / "build" / "linux"
COUNT = 5000
SETTINGS = """keepalive_requests 1000000; client_max_body_size 0; access_log off; return 200 '{"success": true}';"""


def cache(server):
    ours = z.zorvmemcache.ZorvMemcacheClient(str(server.port))
    peer = http.client.HTTPConnection("127.0.0.1", server.port)

    def ask(*request):
        peer.request(*request)
        return peer.getresponse().read()

    def repeated(call, *arguments):
        def run():
            assert all(call(*arguments) for _ in range(COUNT))

        return run

    value = b"v" * 200
    compare(f"{COUNT} cache gets", repeated(ours.get, "k", ""), {"http.client": repeated(ask, "GET", "/?key=k")}, 1)
    posts = repeated(ask, "POST", "/?key=k&ttl=-1", value)
    compare(f"{COUNT} cache sets", repeated(ours.set, "k", value), {"http.client": posts}, 1)


def upload(server):
    subprocess.run(["ninja", "-C", BUILD, "upload_package"], check=True, stdout=subprocess.DEVNULL)
    with tempfile.NamedTemporaryFile() as package:
        package.truncate(1 << 30)
        process = subprocess.Popen([BUILD / "upload_package", server.url, package.name], stdout=subprocess.DEVNULL)
        _, process.returncode, usage = os.wait4(process.pid, 0)
    assert process.returncode == 0
    mib = usage.ru_maxrss / 1024
    report("an upload of 1 GiB", f"{mib:.0f} MiB", "under 64 MiB", mib < 64)


def main():
    with nginx(SETTINGS) as server:
        cache(server)
        upload(server)
