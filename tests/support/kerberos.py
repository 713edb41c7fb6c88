"""An MIT Kerberos realm of its own, on a free loopback port."""

import contextlib
import os
import pathlib
import socket
import subprocess
import tempfile

from support.http_servers import free_port, wait_for

REALM = "EXAMPLE.TEST"
PASSWORD = "Alice's secret 1"

SETTINGS = """
[libdefaults]
default_realm = {realm}
dns_lookup_kdc = false
dns_canonicalize_hostname = false
qualify_shortname = ""
rdns = false
udp_preference_limit = 1
[realms]
{realm} = {{
  kdc = 127.0.0.1:{port}
  kdc_listen = 127.0.0.1:{port}
  kdc_tcp_listen = 127.0.0.1:{port}
  database_name = {folder}/database
  key_stash_file = {folder}/stash
}}
[logging]
kdc = FILE:{folder}/log
"""


def listens(port):
    with socket.socket() as probe:
        return probe.connect_ex(("127.0.0.1", port)) == 0


class Kdc:
    """Programs find the realm through `env`, whose ticket cache is empty until `log_in`."""

    def __init__(self, folder):
        self.keytab, self.cache, self.settings = folder / "keytab", folder / "tickets", folder / "krb5.conf"
        self.env = {
            "KRB5_CONFIG": str(self.settings),
            "KRB5_KDC_PROFILE": str(self.settings),
            "KRB5CCNAME": f"FILE:{self.cache}",
            "KRB5RCACHEDIR": str(folder),
        }

    def run(self, *command, text=""):
        subprocess.run(command, env={**os.environ, **self.env}, input=text.encode(), check=True, stdout=subprocess.PIPE)

    def log_in(self, user="alice", cache=None):
        """Gives the environment of a session that holds the user's ticket, in `cache` if one is named."""
        name = f"FILE:{cache or self.cache}"
        self.run("/usr/bin/kinit", "-c", name, user, text=PASSWORD + "\n")
        return {**self.env, "KRB5CCNAME": name}


@contextlib.contextmanager
def kdc(services=("HTTP/localhost",), users=("alice",)):
    """The users have PASSWORD, and `keytab` holds the keys of the services."""
    with tempfile.TemporaryDirectory() as name:
        realm, port = Kdc(pathlib.Path(name)), free_port()
        realm.settings.write_text(SETTINGS.format(realm=REALM, folder=name, port=port))
        realm.run("/usr/sbin/kdb5_util", "create", "-s", "-P", "master")
        for user in users:
            realm.run("/usr/sbin/kadmin.local", "addprinc", "-pw", PASSWORD, "+requires_preauth", user)
        for service in services:
            realm.run("/usr/sbin/kadmin.local", "addprinc", "-randkey", service)
            realm.run("/usr/sbin/kadmin.local", "ktadd", "-k", realm.keytab, service)
        command = ["/usr/sbin/krb5kdc", "-n"]
        with subprocess.Popen(command, env={**os.environ, **realm.env}, stderr=subprocess.DEVNULL) as process:
            try:
                wait_for(lambda: process.poll() is not None or listens(port))
                assert process.poll() is None, "the KDC does not start"
                yield realm
            finally:
                process.kill()
