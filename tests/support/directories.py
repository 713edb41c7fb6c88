"""Directory servers for tests: OpenLDAP on loopback, and a Samba domain controller in namespaces of its own."""

import base64
import contextlib
import os
import pathlib
import subprocess
import tempfile

from support import certificates, kerberos
from support.http_servers import free_port, wait_for

BASE = "dc=example,dc=test"
ADMIN = f"cn=admin,{BASE}"
PASSWORD = "Pässword-1"

SLAPD_SETTINGS = """
include /etc/ldap/schema/core.schema
include /etc/ldap/schema/cosine.schema
include /etc/ldap/schema/inetorgperson.schema
modulepath /usr/lib/ldap
moduleload back_mdb
pidfile {folder}/pid
TLSCertificateFile {certificate}
TLSCertificateKeyFile {key}
allow bind_anon_dn
sasl-host localhost
authz-regexp uid=([^,]*),.*cn=auth cn=$1,{base}
sizelimit size.soft=500 size.hard=500 size.prtotal=unlimited
database mdb
maxsize 200000000
dbnosync
suffix {base}
rootdn cn=admin,{base}
directory {folder}
"""


def person(name, parent=BASE):
    return f"""dn: cn={name},{parent}
objectClass: inetOrgPerson
cn: {name}
sn: Surname of {name}
mail: {name}@example.test
postalCode: 01234
roomNumber: 42
userPassword:: {base64.b64encode(PASSWORD.encode()).decode()}

"""


def read_ldif(text):
    """{DN: {attribute: [bytes]}} of unfolded LDIF."""
    entries = {}
    for line in filter(None, text.splitlines()):
        name, _, value = line.partition(b":")
        value = base64.b64decode(value[2:]) if value.startswith(b":") else value[1:]
        if name == b"dn":
            entry = entries[value.decode()] = {}
        elif not name.startswith(b"#"):
            entry.setdefault(name.decode(), []).append(value)
    return entries


def ldapsearch(command, base, search_filter, *attributes):
    options = ["-LLL", "-x", "-o", "ldif-wrap=no", "-E", "pr=1000/noprompt", "-b", base, search_filter, *attributes]
    result = subprocess.run([*command, *options], capture_output=True, env={**os.environ, "LDAPTLS_REQCERT": "never"})
    assert result.returncode in (0, 32), result.stderr
    return read_ldif(result.stdout)


class Slapd:
    def __init__(self, realm):
        self.port, self.tls_port, self.kerberos_env = free_port(), free_port(), realm.env
        self.realm = realm

    def search(self, base=BASE, search_filter="(objectClass=*)", *attributes):
        """What ldapsearch finds."""
        return ldapsearch(["ldapsearch", "-H", f"ldap://127.0.0.1:{self.port}"], base, search_filter, *attributes)


@contextlib.contextmanager
def slapd(people=1200):
    """Holds admin and alice, and user0... under ou=people, all with PASSWORD. Kerberos knows alice."""
    with tempfile.TemporaryDirectory() as name, kerberos.kdc(["ldap/localhost"]) as realm:
        folder, server = pathlib.Path(name), Slapd(realm)
        files = {"certificate": certificates.path("server-chain.crt"), "key": certificates.path("server.key")}
        (folder / "settings").write_text(SLAPD_SETTINGS.format(folder=folder, base=BASE, **files))
        entries = f"dn: {BASE}\nobjectClass: domain\ndc: example\n\n" + person("admin") + person("alice")
        entries += f"dn: ou=people,{BASE}\nobjectClass: organizationalUnit\nou: people\n\n"
        entries += "".join(person(f"user{i}", f"ou=people,{BASE}") for i in range(people))
        subprocess.run(["/usr/sbin/slapadd", "-q", "-f", folder / "settings"], input=entries.encode(), check=True)
        urls = f"ldap://127.0.0.1:{server.port} ldaps://127.0.0.1:{server.tls_port}"
        env = {**os.environ, **realm.env, "KRB5_KTNAME": str(realm.keytab)}
        with subprocess.Popen(["/usr/sbin/slapd", "-d", "0", "-f", folder / "settings", "-h", urls], env=env) as process:
            try:
                wait_for(lambda: process.poll() is not None or kerberos.listens(server.tls_port))
                assert process.poll() is None, "slapd does not start"
                yield server
            finally:
                process.kill()


DOMAIN_PASSWORD = "Adm1n-password"

# It runs as the first process of its namespaces, so that whatever Samba starts ends with it.
START_SAMBA = """
set -e
ip link set lo up
ip address add 192.0.2.1/24 dev lo
hostname dc1
printf '127.0.0.1 localhost\\n192.0.2.1 dc1.corp.test dc1\\n' >hosts
printf 'search elsewhere.test corp.test\\nnameserver 192.0.2.1\\n' >resolv.conf
mount --bind hosts /etc/hosts
mount --bind resolv.conf /etc/resolv.conf
mount -t tmpfs tmpfs /run
mkdir /run/samba
touch empty.conf
samba-tool domain provision -s empty.conf --targetdir="$PWD" --realm=CORP.TEST --domain=CORP --server-role=dc \\
  --host-name=dc1 --host-ip=192.0.2.1 --adminpass="$1" --option="log file=$PWD/samba.log"
sed -i '/dns forwarder/d' etc/smb.conf
samba_spnupdate -s etc/smb.conf
exec samba -i -M single -s "$PWD/etc/smb.conf" --option='server services=-dnsupdate -nbt -drepl -kcc -ntp_signd' \\
  --option='ldap server require strong auth=allow_sasl_over_tls'
"""


class Samba:
    """The controller dc1 of corp.test. `under` is the command prefix that enters its network."""

    def __init__(self, folder, pid):
        self.folder, self.ca = folder, str(folder / "private" / "tls" / "ca.pem")
        self.under = ["nsenter", f"--target={pid}", "--net", "--mount", "--uts", f"--wd={os.getcwd()}"]
        self.env = {"KRB5_CONFIG": str(folder / "private" / "krb5.conf"), "KRB5CCNAME": f"FILE:{folder}/tickets"}
        self.login = ["-H", "ldaps://dc1.corp.test", "-D", "Administrator@corp.test", "-w", DOMAIN_PASSWORD]

    def run(self, *command, text="", check=True):
        env = {**os.environ, **self.env, "LDAPTLS_REQCERT": "never"}
        result = subprocess.run([*self.under, *command], input=text, env=env, capture_output=True, text=True)
        assert not check or result.returncode == 0, result.stdout + result.stderr
        return result

    def search(self, base, search_filter, *attributes):
        """What ldapsearch finds."""
        return ldapsearch([*self.under, "ldapsearch", *self.login], base, search_filter, *attributes)

    def modify(self, ldif):
        self.run("ldapmodify", "-a", "-x", *self.login, text=ldif)


@contextlib.contextmanager
def samba():
    with tempfile.TemporaryDirectory() as name, open(f"{name}/output", "w") as output:
        command = ["unshare", "--net", "--mount", "--uts", "--pid", "--kill-child"]
        command += ["sh", "-c", START_SAMBA, "sh", DOMAIN_PASSWORD]
        env = {**os.environ, "PATH": "/usr/sbin:/usr/bin:/sbin:/bin"}
        with subprocess.Popen(command, cwd=name, env=env, stdin=subprocess.PIPE, stdout=output, stderr=output) as process:
            server = Samba(pathlib.Path(name), process.pid)

            def answers():
                assert process.poll() is None, (server.folder / "output").read_text()
                probe = ["ldapsearch", "-x", *server.login, "-s", "base"]
                return os.path.exists(server.ca) and server.run(*probe, check=False).returncode == 0

            try:
                wait_for(answers, 300)
                yield server
            finally:
                process.kill()
