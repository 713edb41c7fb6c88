"""One controller serves all these checks, since making a domain takes seconds. So they form one test."""

import base64
import pathlib
import pickle
import re
import subprocess
import sys

import pytest
import zorvlicences
from support import directories
from support.directories import DOMAIN_PASSWORD

pytestmark = pytest.mark.linux_only("needs Samba")

BASE = "DC=corp,DC=test"


def accounts():
    password = base64.b64encode('"Old-passw0rd"'.encode("utf-16-le")).decode()
    user = "objectClass: user\nsAMAccountName: {0}\nuserPrincipalName: {0}@corp.test\nuserAccountControl: {1}\n"
    entries = {
        "OU=Staff": "objectClass: organizationalUnit\n",
        r"CN=Smith\, Ann (A.),OU=Staff": user.format("ann", 512) + f"unicodePwd:: {password}\nmail: a@corp.test\n",
        "CN=gone,OU=Staff": user.format("gone", 514),
        "CN=inner,OU=Staff": f"objectClass: group\nsAMAccountName: inner\nmember: CN=Smith\\, Ann (A.),OU=Staff,{BASE}\n",
        "CN=outer,OU=Staff": f"objectClass: group\nsAMAccountName: outer\nmember: CN=inner,OU=Staff,{BASE}\n",
        "CN=list,OU=Staff": "objectClass: group\nsAMAccountName: list\ngroupType: 2\n",
    }
    return "".join(f"dn: {name},{BASE}\n{fields}\n" for name, fields in entries.items())


def check_descriptors(descriptors):
    """Samba's own reader must make the same descriptor of our text as of the bytes."""
    code = """if True:
        import pickle, sys
        from samba.dcerpc.security import descriptor, dom_sid
        from samba.ndr import ndr_unpack
        sid, pairs = pickle.load(sys.stdin.buffer)
        for text, raw in pairs:
            assert descriptor.from_sddl(text, dom_sid(sid)).as_sddl() == ndr_unpack(descriptor, raw).as_sddl(), text
    """
    subprocess.run(["/usr/bin/python3", "-c", code], input=pickle.dumps(descriptors), check=True)


def check_offline_join(domain):
    file, blob = domain.folder / "join.txt", domain.folder / "join.bin"
    domain.run(
        *("net", f"--configfile={domain.folder}/etc/smb.conf", "offlinejoin", "provision", "domain=corp.test"),
        *("machine_name=WS01", "dcname=dc1.corp.test", f"savefile={file}", "-U", f"Administrator%{DOMAIN_PASSWORD}"),
    )
    text = file.read_text("utf-16").rstrip("\0")
    blob.write_bytes(base64.b64decode(text))
    dump = subprocess.check_output(["ndrdump", "ODJ", "ODJ_PROVISION_DATA_serialized_ptr", "struct", blob])

    def shown(field, position=0):
        return re.findall(rf"^ *{field} *: '?([^*'\n].*?)'?$", dump.decode(errors="replace"), re.M)[position]

    def number(field):
        return int(shown(field).split()[0], 16)

    infos = zorvlicences.get_djoin_infos(str(file))
    assert infos == zorvlicences.get_djoin_infos(base64=text)
    assert (infos["machine"].pop("password") + "\0").encode("utf-16-le", "surrogatepass") in blob.read_bytes()
    assert infos == {
        "machine": {
            "domain": shown("lpDomain"),
            "name": "WS01",
            "rid": number("Rid"),
            "client_site_name": shown("client_site_name"),
        },
        "domain": {
            "netbios_name": shown("string", 0),
            "dns_name": shown("string", 1),
            "forest_name": shown("string", 2),
            "GUID": shown("DomainGuid").upper(),
            "SID": shown("Sid"),
        },
        "domain_controller": {
            "name": shown("dc_unc"),
            "address": shown("dc_address"),
            "address_type": 1,
            "flags": number("dc_flags") - 2**32,
            "site_name": shown("dc_site_name"),
        },
    }


def test_against_a_domain_controller():
    with directories.samba() as domain:
        domain.modify(f"dn: {BASE}\nchangetype: modify\nreplace: minPwdAge\nminPwdAge: 0\n\n" + accounts())
        report = domain.folder / "report"
        checks = pathlib.Path(__file__).with_name("in_the_domain.py")
        domain.run(sys.executable, checks, domain.ca, DOMAIN_PASSWORD, report)
        names, descriptors = pickle.loads(report.read_bytes())
        assert names == sorted(domain.search(BASE, "(objectClass=*)", "1.1"))
        check_descriptors(descriptors)
        check_offline_join(domain)
