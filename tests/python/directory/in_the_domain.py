"""in_the_domain.py CA PASSWORD REPORT: the part of test_samba.py that runs inside the controller's network."""

import datetime
import os
import pickle
import subprocess
import sys

from zorvlicences import pyldap

CA, PASSWORD, REPORT = sys.argv[1:]
BASE = "DC=corp,DC=test"
STAFF = f"OU=Staff,{BASE}"
ANN = rf"CN=Smith\, Ann (A.),{STAFF}"


def client_of(user="Administrator@corp.test", password=PASSWORD, **options):
    return pyldap.PyLdapClient(username=user, password=password, ca_certificates_file=CA, **options)


def check_discovery():
    server = "dc1.corp.test:389"
    assert pyldap.cldap_get_ldap_controller("corp.test") == server
    assert pyldap.cldap_get_ldap_controller("corp.test", "192.0.2.1") == server
    assert pyldap.cldap_get_ldap_controller("corp.test", "192.0.2.1:9") == ""
    assert pyldap.cldap_get_best_ldap_controller(["127.0.0.1:9", "192.0.2.1"], "corp.test", None, 300) == server
    info = pyldap.cldap_get_domain_info()
    assert info == pyldap.cldap_get_domain_info("corp.test", "dc1")
    assert info["flags"] == "PDC,GC,LDAP,DS,KDC,Closest,Writable", info
    assert list(info.values())[4:] == [
        *("corp.test", "corp.test", "dc1.corp.test", "CORP", "DC1", "", "", "192.0.2.1"),
        *["Default-First-Site-Name"] * 2,
    ]
    for modes, port in ([0, 2], "636"), ([1], "389"), ([], "389"):
        client = client_of()
        assert client.connect(modes), client.result_string()
        settings = client.settings()
        assert (settings.target_host, settings.target_port, settings.kerberos_dn) == ("dc1.corp.test", port, "corp.test")
    foreign = pyldap.PyLdapClient(pyldap.PyLdapClientSettings(kerberos_dn="other.test"))
    assert not foreign.bind() and foreign.result_string() == "Connect: no LDAP server found on this network"
    return info


def check_binds():
    by_address = client_of(ldap_server_name="ldaps://192.0.2.1")
    assert not by_address.connect() and "mismatch" in by_address.result_string()
    wrong = client_of(password="wrong")
    assert wrong.connect() and not wrong.bind() and "(#49) 1326 " in wrong.result_string()
    over_tls = client_of()
    assert over_tls.connect() and over_tls.bind_sasl_kerberos()[0] and over_tls.netbios_dn() == "CORP"
    assert not os.path.exists(os.environ["KRB5CCNAME"].removeprefix("FILE:"))
    subprocess.run(["/usr/bin/kinit", "ann"], input=b"Old-passw0rd", check=True)
    assert client_of("", "").bind_sasl_kerberos() == (True, "CORP.TEST\\ann")
    sealed = client_of(domain_name="corp.test")
    assert sealed.bind_sasl_kerberos() == (True, "CORP.TEST\\Administrator")
    assert (sealed.transmission(), sealed.settings().tls) == (2, False)
    return sealed


def check_accounts(client):
    assert client.config_dn() == f"CN=Configuration,{BASE}"
    assert client.well_known_object(pyldap.lkoUsers) == f"CN=Users,{BASE}"
    assert client.well_known_object(pyldap.lkoComputers, True) == "corp.test/Computers"
    assert (client.get_users(base_dn=STAFF), client.get_users([], [], "g*e")) == (["ann"], ["gone"])
    assert client.get_groups([pyldap.gtSecurity], base_dn=STAFF) == ["inner", "outer"]
    assert client.get_groups([], [pyldap.gtSecurity], attribute_name="distinguishedName") == [f"CN=list,{STAFF}"]

    user = client.get_user_info(dn=ANN, with_member_of=True, custom_attributes=["sAMAccountType", "title"])
    common = user.ldap_object
    assert (user.mail, user.member_of, user.user_account_control) == ("a@corp.test", [f"CN=inner,{STAFF}"], [8])
    assert (common.canonical_name, common.custom_values) == (r"corp.test/Staff/Smith\\, Ann (A\.)", ["805306368", ""])
    for time in user.pwd_last_set, common.when_created:
        assert abs(time - datetime.datetime.utcnow()) < datetime.timedelta(minutes=20)
    assert client.get_user_dn(upn="ann@corp.test") == (ANN, 513, common.object_sid)
    assert client.get_user_info() is None and client.get_user_info(dn="x)(sAMAccountName=Administrator") is None
    assert client.get_group_info("inner", "", with_member=True)[1].member == [ANN]
    assert client.get_group_dn("outer") == f"CN=outer,{STAFF}"
    assert client.get_group_primary_id("Domain Users", "") == (True, 513)


def check_memberships(client):
    assert client.get_is_member_of_group(ANN, "outer", "")
    assert not client.get_is_member_of_group(ANN, "outer", "", nested=False)
    assert client.get_is_member_of_groups(ANN, "", ["list"], [f"CN=inner,{STAFF}"]) == (True, ["inner"])
    assert client.get_is_member_of_groups(ANN, "", ["list"], ["x)(cn=inner"]) == (False, [])

    def groups(**rules):
        return client.get_authorized_user_groups("ann", ["outer", "list", "Domain Users"], **rules)

    assert groups() == ["outer", "Domain Users"]
    requests = client.seq()
    assert groups() == ["outer", "Domain Users"] and client.seq() == requests
    assert groups(group_nested=False) == ["Domain Users"]
    assert groups(group_base_dn=STAFF) == ["outer"]
    assert groups(user_custom_filter="(mail=other)") == []


def check_changes(client):
    assert not client.modify_password(ANN, "Not-her-passw0rd", "New-pässw0rd")
    ann = client_of("ann@corp.test", "Old-passw0rd")
    assert ann.connect() and ann.bind() and ann.modify_password(ANN, "Old-passw0rd", "New-pässw0rd"), ann.result_string()
    assert client_of("ann", "New-pässw0rd").bind_sasl_kerberos()[0]

    assert client.add_computer(STAFF, "pc1", "Machine-passw0rd") == (True, "")
    assert client_of("PC1$", "Machine-passw0rd").bind_sasl_kerberos()[0]
    assert client.add_computer(BASE, "PC1") == (False, "Computer is already present")
    assert client.add_computer(BASE, "pc1", delete_if_present=True) == (True, "")
    client.add_computer(BASE, "pc2,OU=Staff")
    assert client.search_all(STAFF, "(objectClass=computer)") == {}


def main():
    info, client = check_discovery(), check_binds()
    for check in check_accounts, check_memberships, check_changes:
        check(client)
    attributes = ["nTSecurityDescriptor", "objectSid", "objectGUID"]
    readable = client.search_all(None, "(objectClass=*)", attributes, options=[pyldap.roObjectNameAtRoot])
    raw = client.search_all(None, "", attributes, options=[pyldap.roObjectNameAtRoot, pyldap.roRawValues])
    assert info["guid"] == "{%s}" % readable[BASE]["objectGUID"]
    assert readable[ANN]["nTSecurityDescriptor"].startswith("O:DAG:DAD:AI(")
    descriptors = [
        (entry["nTSecurityDescriptor"], raw[dn]["nTSecurityDescriptor"].encode(errors="surrogateescape"))
        for dn, entry in readable.items()
    ]
    with open(REPORT, "wb") as report:
        pickle.dump((sorted(readable), (readable[BASE]["objectSid"], descriptors)), report)


main()
