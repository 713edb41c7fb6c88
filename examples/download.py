"""Downloads a file from a local server, and has it checked against its digest."""

import hashlib
import http.server
import os
import tempfile
import threading

import zorvlicences as z

CONTENT = b"an installer" * 100_000


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Length", len(CONTENT))
        self.end_headers()
        self.wfile.write(CONTENT)


with http.server.HTTPServer(("127.0.0.1", 0), Handler) as server, tempfile.TemporaryDirectory() as folder:
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_port}/setup.exe"

    path = z.zorvwget(url, folder, hashhexa=hashlib.sha256(CONTENT).hexdigest())
    print(path, z.kb(os.path.getsize(path)))

    try:
        z.zorvwget(url, os.path.join(folder, "other.exe"), hashhexa="0" * 64)
    except Exception as error:
        print("refused:", error)
    server.shutdown()
