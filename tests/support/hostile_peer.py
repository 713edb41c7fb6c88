"""A peer that knows the secret, answers every look-up at once as the best peer there is, and then misbehaves
over HTTP as it is told. Run as a program inside a machine of support.lan; its handle is `HostilePeer`."""

import base64
import hashlib
import hmac
import http.server
import os
import socket
import ssl
import struct
import sys
import threading
import time
import urllib.request

from cryptography.hazmat.primitives.ciphers.aead import AESGCM

PORT = 8099
EPOCH = 1481187020
FRAME_SIZE, MESSAGE_SIZE = 244, 192
REQUEST, FULL = 2, 6
ETHERNET = 1
# What it sends over HTTP, by name.
BEHAVIOURS = {
    "endless": "200 with a length of 2^40, and random bytes without end",
    "unbounded": "200 without a length, and random bytes until the connection closes",
    "wrong": "200 with the asked length and random bytes",
    "drip-head": "a head of one byte a second, without end",
    "drip-head-fast": "a head of twenty bytes a second, without end, so never silent for long",
    "drip-body": "the head, then a body of one byte a second",
    "drip-handshake": "its side of the TLS handshake at about four bytes a second",
    "silent": "the request read, then nothing",
    "honest": "the file, from the origin that the request names",
}


def crc32c(seed, data):
    crc = ~seed & 0xFFFFFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = crc >> 1 ^ (0x82F63B78 if crc & 1 else 0)
    return ~crc & 0xFFFFFFFF


class Crypt:
    def __init__(self, secret):
        first = hmac.new(b"85e120dae4476d147e0300079ca2cc25", secret.encode(), hashlib.sha256).digest()
        second = hmac.new(first, b"74c09c0873f4775beebb84a9d3c6e7bc", hashlib.sha256).digest()
        self.cipher, self.seed = AESGCM(first), struct.unpack("<I", second[28:32])[0]

    def encrypt(self, message):
        iv = os.urandom(16)
        frame = iv + self.cipher.encrypt(iv, message + bytes([16] * 16), None)
        return frame + struct.pack("<I", crc32c(self.seed, frame))

    def decrypt(self, frame):
        """The message, or None."""
        if len(frame) != FRAME_SIZE or struct.unpack("<I", frame[-4:])[0] != crc32c(self.seed, frame[:-4]):
            return None
        try:
            return self.cipher.decrypt(frame[:16], frame[16:-4], None)[:MESSAGE_SIZE]
        except Exception:
            return None


def address_bytes(ip):
    return socket.inet_aton(ip)


def answer_to(request, named_ip, requester_ip):
    """A Full answer from the fastest machine there is, with no connection, for the file asked."""
    answer = bytearray(request)
    answer[0] = FULL
    answer[5:21] = os.urandom(16)
    answer[21:25] = bytes([2, 0, 0, 0])
    answer[25:41] = address_bytes(named_ip) + address_bytes(requester_ip) + address_bytes("255.255.255.0") + address_bytes("10.77.0.255")
    answer[41:46] = struct.pack("<I", 0xFFFFFFFF) + bytes([ETHERNET])
    answer[46:52] = struct.pack("<IH", int(time.time()) - EPOCH, 0)
    answer[150:] = os.urandom(MESSAGE_SIZE - 150)
    return bytes(answer)


def serve(ip, secret, named_ip, folder, certificate, key):
    crypt, behaviour = Crypt(secret), {"now": "wrong"}
    journal = open(os.path.join(folder, "hostile.log"), "a", buffering=1)

    def answer_lookups():
        listener = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("", PORT))
        while True:
            frame, (sender, _) = listener.recvfrom(65536)
            message = crypt.decrypt(frame)
            if sender == ip or not message or message[0] != REQUEST:
                continue
            for named in named_ip.split(","):
                listener.sendto(crypt.encrypt(answer_to(message, named, sender)), (sender, PORT))
            journal.write(f"lookup {sender}\n")

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self):
            journal.write(f"{self.command} {self.client_address[0]}\n")
            token = self.headers.get("Authorization", "").removeprefix("Bearer ")
            message = crypt.decrypt(base64url(token)) or bytes(MESSAGE_SIZE)
            size = struct.unpack("<q", message[117:125])[0]
            now = behaviour["now"]
            if now == "silent":
                return time.sleep(3600)
            if now == "honest":
                return self.relay()
            if now.startswith("drip-head"):
                pause = 0.05 if now == "drip-head-fast" else 1
                return self.drip(b"HTTP/1.1 200 OK\r\nX-Drip: " + b"a" * (1 << 20), pause)
            if self.command == "HEAD" or now == "drip-body":
                self.send_response(200)
                self.send_header("Content-Length", str(size))
                self.end_headers()
                return self.drip(os.urandom(size)) if self.command == "GET" else None
            self.send_response(200)
            if now == "unbounded":
                self.send_header("Connection", "close")
                self.close_connection = True
            else:
                self.send_header("Content-Length", str(1 << 40 if now == "endless" else size))
            self.end_headers()
            if now == "wrong":
                return self.wfile.write(os.urandom(size))
            while True:
                self.wfile.write(os.urandom(1 << 16))

        do_HEAD = do_GET

        def relay(self):
            host, name = self.path.removeprefix("/?").split("=", 1)
            with urllib.request.urlopen(f"http://{host}/{name}") as answer:
                content = answer.read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(content)))
            self.end_headers()
            if self.command == "GET":
                self.wfile.write(content)

        def drip(self, data, pause=1):
            for index in range(len(data)):
                self.wfile.write(data[index : index + 1])
                self.wfile.flush()
                time.sleep(pause)

        def handle_one_request(self):
            try:
                super().handle_one_request()
            except OSError:
                self.close_connection = True

        def log_message(self, *_):
            pass

    def drip_handshake(connection):
        incoming, outgoing, pending = ssl.MemoryBIO(), ssl.MemoryBIO(), b""
        ours = tls.wrap_bio(incoming, outgoing, server_side=True)
        connection.settimeout(0.25)
        while True:
            try:
                received = connection.recv(65536)
                if not received:
                    return connection.close()
                incoming.write(received)
            except socket.timeout:
                pass
            except OSError:
                return connection.close()
            try:
                ours.do_handshake()
            except ssl.SSLWantReadError:
                pass
            except ssl.SSLError:
                return connection.close()
            pending += outgoing.read()
            if pending:
                connection.send(pending[:1])
                pending = pending[1:]

    def get_request():
        while True:
            connection, address = server.socket.accept()
            if behaviour["now"] != "drip-handshake":
                return tls.wrap_socket(connection, server_side=True, do_handshake_on_connect=False), address
            journal.write(f"handshake {address[0]}\n")
            threading.Thread(target=drip_handshake, args=(connection,), daemon=True).start()

    server = http.server.ThreadingHTTPServer((ip, PORT), Handler)
    server.daemon_threads = True
    # Agents speak HTTPS to each other, and take any certificate. The handshake is left to each connection's thread.
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(certificate, key)
    server.get_request = get_request
    threading.Thread(target=answer_lookups, daemon=True).start()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("ready", flush=True)
    for line in sys.stdin:
        behaviour["now"] = line.strip()
        print("changed", flush=True)


def base64url(text):
    try:
        return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))
    except ValueError:
        return b""


class HostilePeer:
    """The peer on a machine of its own. `named` is the address that its answers give, its own by default, or
    several joined by commas, one answer each."""

    def __init__(self, lan, behaviour="wrong", named=None, secret=None):
        from support import certificates
        from support.lan import SECRET

        self.machine = lan.machine()
        self.ip, self.journal = self.machine.ip, lan.folder / "hostile.log"
        tls = certificates.path("server-chain.crt"), certificates.path("server.key")
        command = [*self.machine.enter, sys.executable, __file__, self.ip, secret or SECRET, named or self.ip, lan.folder, *tls]
        self.process = self.machine.keep(list(map(str, command)))
        assert self.process.stdout.readline() == "ready\n"
        self.behave(behaviour)

    def behave(self, behaviour):
        assert behaviour in BEHAVIOURS
        print(behaviour, file=self.process.stdin, flush=True)
        assert self.process.stdout.readline() == "changed\n"

    def asked_by(self):
        """The addresses that have asked it for a file over HTTP, once per request."""
        lines = self.journal.read_text().splitlines() if self.journal.exists() else []
        return [line.split()[1] for line in lines if not line.startswith("lookup ")]

    def looked_up_by(self):
        lines = self.journal.read_text().splitlines() if self.journal.exists() else []
        return [line.split()[1] for line in lines if line.startswith("lookup ")]


if __name__ == "__main__":
    serve(*sys.argv[1:7])
