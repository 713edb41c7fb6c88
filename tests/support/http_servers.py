"""HTTP servers for tests: nginx and tinyproxy on Linux, and on both targets one that a script drives."""

import contextlib
import http.server
import json
import pathlib
import socket
import subprocess
import tempfile
import threading
import time
import types

from support import certificates

NGINX_SETTINGS = """
daemon off; master_process off; pid {folder}/pid; error_log stderr warn;
events {{}}
http {{
  log_format fields escape=json '{{"request": "$request_method $request_uri", "status": $status, "range": "$http_range",
"connection": $connection, "client": "$remote_addr", "authorization": "$http_authorization", "sent": $body_bytes_sent,
"sni": "$ssl_server_name"}}';
  access_log {folder}/requests fields;
  client_body_temp_path {folder}/body; proxy_temp_path {folder}/body; fastcgi_temp_path {folder}/body;
  uwsgi_temp_path {folder}/body; scgi_temp_path {folder}/body;
  server {{
    listen {address}:{port} {ssl};
    root {folder}/root;
    {directives}
  }}
}}
"""


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_for(condition, seconds=60):
    """Gives the condition's first true value."""
    deadline = time.monotonic() + seconds
    while not (value := condition()):
        assert time.monotonic() < deadline, "waited in vain"
        time.sleep(0.005)
    return value


@contextlib.contextmanager
def _serve(command, settings_for, under=()):
    """Runs a server that writes FOLDER/pid once it listens, and tries again if its port was taken meanwhile."""
    with tempfile.TemporaryDirectory() as name:
        folder = pathlib.Path(name)
        for _ in range(3):
            port = free_port()
            (folder / "settings").write_text(settings_for(folder, port))
            with subprocess.Popen([*under, *command, "-c", folder / "settings"], stdout=subprocess.DEVNULL) as process:
                try:
                    wait_for(lambda: (folder / "pid").exists() or process.poll() is not None)
                    if process.poll() is None:
                        yield folder, port
                        return
                finally:
                    process.kill()
        raise AssertionError(f"{command[0]} does not start")


class Nginx:
    """`url` has no trailing slash; what lies in the folder `root` is served."""

    def __init__(self, folder, port, url):
        self.port, self.url, self.root, self._log = port, url, folder / "root", folder / "requests"
        self.root.mkdir()

    def publish(self, name, content):
        (self.root / name).parent.mkdir(parents=True, exist_ok=True)
        (self.root / name).write_bytes(content)
        return f"{self.url}/{name}"

    def requests(self, at_least=0):
        """The fields of the log. A request is logged only after its answer, so say how many to wait for."""
        wait_for(lambda: self._log.read_text().count("}\n") >= at_least)
        return [json.loads(entry + "}") for entry in self._log.read_text().split("}\n")[:-1]]


@contextlib.contextmanager
def nginx(directives="", certificate=None, address="127.0.0.1", under=()):
    """One server block, with TLS under one of the tests' certificates. `under` is a prefix such as nsenter."""
    if certificate:
        directives += f"ssl_certificate {certificates.path(certificate + '-chain.crt')};"
        directives += f"ssl_certificate_key {certificates.path(certificate + '.key')};"
    values = {"address": address, "ssl": "ssl" if certificate else "", "directives": directives}

    def settings(folder, port):
        return NGINX_SETTINGS.format(folder=folder, port=port, **values)

    with _serve(["/usr/sbin/nginx", "-e", "stderr"], settings, under) as (folder, port):
        host = "localhost" if certificate and address == "127.0.0.1" else address
        yield Nginx(folder, port, f"http{'s' if certificate else ''}://{host}:{port}")


PROXY_ADDRESS = "127.0.0.9"


@contextlib.contextmanager
def tinyproxy(directives=""):
    """Gives the proxy's "host:port". Servers see it come from PROXY_ADDRESS."""

    def settings(folder, port):
        return f'Port {port}\nListen 127.0.0.1\nBind {PROXY_ADDRESS}\nPidFile "{folder}/pid"\n{directives}\n'

    with _serve(["tinyproxy", "-d"], settings) as (_, port):
        yield f"127.0.0.1:{port}"


def answer(status, body=b"", *headers, length=None):
    """The bytes of an answer, which may announce another length than its body has."""
    lines = [f"HTTP/1.1 {status} Test", f"Content-Length: {len(body) if length is None else length}", *headers]
    return "".join(line + "\r\n" for line in lines).encode() + b"\r\n" + body


@contextlib.contextmanager
def scripted(script):
    """Answers with what script(request) returns: bytes, or an iterable of them after which it hangs up.

    It runs in this interpreter, so it serves only calls that release the lock. `ended` is set with the block.
    """
    served = types.SimpleNamespace(requests=[], ended=threading.Event())

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self):
            request = types.SimpleNamespace(
                method=self.command, path=self.path, headers=self.headers, port=self.client_address[1]
            )
            request.body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
            served.requests.append(request)
            result = script(request)
            self.close_connection = not isinstance(result, bytes)
            for piece in result if self.close_connection else [result]:
                self.wfile.write(b"".join(piece.partition(b"\r\n\r\n")[:2]) if self.command == "HEAD" else piece)

        do_HEAD = do_POST = do_GET

        def handle(self):
            with contextlib.suppress(ConnectionError):
                super().handle()

    with http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler) as server:
        served.url = f"http://127.0.0.1:{server.server_port}"
        threading.Thread(target=server.serve_forever, args=[0.01]).start()
        try:
            yield served
        finally:
            served.ended.set()
            server.shutdown()
