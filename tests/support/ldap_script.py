"""An LDAP server that answers from a script, in a process of its own: the client keeps the interpreter lock."""

import ast
import contextlib
import itertools
import pathlib
import socket
import subprocess
import sys
import tempfile
import types


def ber(tag, *parts):
    """Lengths take four bytes, as Active Directory writes them."""
    content = b"".join(part.encode() if isinstance(part, str) else part for part in parts)
    return bytes([tag, 0x84]) + len(content).to_bytes(4, "big") + content


def entry(dn, attributes):
    fields = (ber(0x30, ber(4, name), ber(0x31, *(ber(4, v) for v in values))) for name, values in attributes.items())
    return ber(0x64, ber(4, dn), ber(0x30, *fields))


def result(tag, code=0, text="", *more):
    return ber(tag, ber(0x0A, bytes([code])), ber(4), ber(4, text), *more)


def done(code=0, cookie=None):
    if cookie is None:
        return result(0x65, code)
    control = ber(0x30, ber(4, "1.2.840.113556.1.4.319"), ber(4, ber(0x30, ber(2, b"\0"), ber(4, cookie))))
    return result(0x65, code) + ber(0xA0, control)


@contextlib.contextmanager
def scripted(*answers, endless=None):
    """Each request gets the next answer: a list of operations, or raw bytes after which the server hangs up.

    `endless` answers every request after those: the text of an expression of `n`, the request's number from 0,
    that gives its operations. They may come from a generator without end, as the server sends each as it comes.
    Once the block has ended, `requests` holds what it was asked.
    """
    with tempfile.TemporaryDirectory() as folder:
        log = pathlib.Path(folder, "requests")
        with subprocess.Popen([sys.executable, __file__, log], stdin=subprocess.PIPE, stdout=subprocess.PIPE) as process:
            try:
                process.stdin.write(repr((answers, endless)).encode())
                process.stdin.close()
                server = types.SimpleNamespace(port=int(process.stdout.readline()))
                yield server
            finally:
                process.kill()
        server.requests = [bytes.fromhex(line) for line in log.read_text().split()]


def serve(connection, answers, log):
    stream = connection.makefile("rb")
    while header := stream.read(2):
        request = stream.read(header[1] if header[1] < 0x80 else int.from_bytes(stream.read(header[1] - 0x80), "big"))
        message_id = request[: 2 + request[1]]
        if request[len(message_id)] == 0x42:
            return
        print(request.hex(), file=log, flush=True)
        answer = next(answers, b"")
        if isinstance(answer, bytes):
            return connection.sendall(answer)
        if isinstance(answer, list):
            connection.sendall(b"".join(ber(0x30, message_id, operation) for operation in answer))
        else:
            for operation in answer:
                connection.sendall(ber(0x30, message_id, operation))


def main():
    listed, endless = ast.literal_eval(sys.stdin.read())
    answers = iter(listed)
    if endless:
        more = (eval(endless, {**globals(), "n": n}) for n in itertools.count(len(listed)))
        answers = itertools.chain(answers, more)
    with socket.create_server(("127.0.0.1", 0)) as listener, open(sys.argv[1], "w") as log:
        print(listener.getsockname()[1], flush=True)
        while True:
            with listener.accept()[0] as connection, contextlib.suppress(ConnectionError):
                serve(connection, answers, log)


if __name__ == "__main__":
    main()
