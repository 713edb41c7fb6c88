import os
import pathlib
import shutil
import subprocess
import sys

import pytest
import support
from support import certificates, run_python

pytestmark = pytest.mark.linux_only("needs a network namespace and the C library's own accounts")


def test_nonsense_never_crashes(tmp_path):
    script = pathlib.Path(support.__file__).with_name("misuse.py")
    result = subprocess.run(
        [shutil.which("unshare"), "--map-root-user", "--net", sys.executable, script],
        cwd=tmp_path,
        env={"PATH": os.devnull, "HOME": str(tmp_path), "TEMP": str(tmp_path)},
        stdin=subprocess.DEVNULL,
        capture_output=True,
        timeout=600,
    )
    assert result.returncode == 0 and b"survived" in result.stdout, result.stdout[-300:] + result.stderr[-3000:]


def test_many_calls_leave_nothing_behind(tmp_path):
    code = """
        import ctypes, gc, os, sys, zorvlicences as z

        class Usage(ctypes.Structure):
            _fields_ = [("before", ctypes.c_size_t * 7), ("allocated", ctypes.c_size_t), ("after", ctypes.c_size_t * 2)]
        mallinfo = ctypes.CDLL(None).mallinfo2
        mallinfo.restype = Usage

        pem, data, key = open(sys.argv[1], "rb").read(), {"a": [1.5, None, "é"]}, b"k" * 16
        calls = [
            lambda: z.zorvjsonloads(z.zorvjsondumps(data)),
            lambda: z.jsonresultsloads(z.jsonresultsdumps([data, data])),
            lambda: z.render_mustache("{{#a}}{{MD5 .}}{{/a}}", data),
            lambda: z.decrypt_aes_cbc(z.encrypt_aes_cbc(pem, key), key),
            lambda: (z.evaluate("a + 'x'", data), z.re_find("(a)", "a"), z.get_zorvsettings()),
            lambda: repr(z.pyldap.PyLdapClientSettings()),
            lambda: z.zorvjsonloads('[{"a": [1, "x"'),
            lambda: z.jsonresultsdumps([data, {}]),
            lambda: z.encrypt_aes_cbc(pem, key, data),
            lambda: z.x509_fingerprint(key),
            lambda: z.unzip(sys.argv[1], sys.argv[2]),
            lambda: z.zorvwget("file://" + sys.argv[1], sys.argv[2], cert=data),
        ]

        def usage_after(rounds):
            for call in calls * rounds:
                try:
                    call()
                except Exception:
                    pass
            gc.collect()
            references = sum(map(sys.getrefcount, [pem, data, key, None, True, *data["a"]]))
            return mallinfo().allocated, sys.getallocatedblocks(), references, len(os.listdir("/proc/self/fd"))

        before, after = usage_after(100), usage_after(100_000 // len(calls))
        print(*(b - a for a, b in zip(before, after)))
    """
    growth = run_python(code, certificates.path("server.crt"), tmp_path / "out", timeout=600).stdout
    allocated, blocks, references, descriptors = map(int, growth.split())
    assert allocated < 100_000 and blocks < 500 and abs(references) < 500 and descriptors == 0
