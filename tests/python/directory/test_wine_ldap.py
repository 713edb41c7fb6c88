import pathlib

import pytest
from support import certificates, directories, wine

pytestmark = pytest.mark.drives_wine


def test_the_dll_binds_and_pages():
    code = """
        import sys
        from zorvlicences import pyldap
        uri, user, password, ca = sys.argv[1:]
        client = pyldap.PyLdapClient(ldap_server_name=uri, username=user, password=password, ca_certificates_file=ca)
        print(client.bind(), client.transmission(), len(client.search_all(None, "(cn=user*)")), client.close())
        client.settings().username = "alice"
        print(client.bind_sasl_digest())
    """
    with directories.slapd() as server:
        login = f"ldaps://localhost:{server.tls_port}", directories.ADMIN, directories.PASSWORD
        output = wine.run_python(code, *login, pathlib.Path(certificates.path("ca.crt"))).stdout
    assert output.split() == ["True", "2", "1200", "True", "True"]


def test_the_dll_finds_a_controller():
    code = """
        from zorvlicences import pyldap
        print(pyldap.cldap_get_ldap_controller("corp.test"), pyldap.cldap_get_domain_info("corp.test")["ip"])
    """
    with directories.samba() as domain:
        assert wine.run_python(code, under=domain.under).stdout.split() == ["dc1.corp.test:389", "192.0.2.1"]
