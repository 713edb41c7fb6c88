import json
import socket

import pytest
import zorvlicences as z
from support import wine

pytestmark = pytest.mark.drives_wine


def test_the_dll_decrypts_what_the_linux_module_encrypted(tmp_path):
    file = tmp_path / "données 文件.bin"
    file.write_bytes(z.encrypt_aes_cbc(b"from Linux, in three blocks of AES", bytes(32), bytes(16)))
    code = """
        import sys, zorvlicences as z
        print(z.decrypt_aes_cbc(open(sys.argv[1], "rb").read(), bytes(32), bytes(16)).decode())
    """
    assert wine.run_python(code, file).stdout == "from Linux, in three blocks of AES\n"


@pytest.mark.parametrize("under", [[], ["unshare", "--map-root-user", "--net"]], ids=["here", "namespace"])
def test_sockets_are_made_where_the_program_was_started(under):
    code = """
        import socket, sys
        print(str(socket.socket().connect_ex(("127.0.0.1", int(sys.argv[1]))) == 0).lower())
        sys.stdin.read()
    """
    with socket.create_server(("127.0.0.1", 0)) as server:
        with wine.start_python(code, server.getsockname()[1], under=under) as process:
            assert json.loads(process.stdout.readline()) == (not under)
