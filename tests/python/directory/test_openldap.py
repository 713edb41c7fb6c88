import pytest
from support import certificates, directories, kerberos, raises, run_python
from support.directories import ADMIN, BASE, PASSWORD
from zorvlicences import pyldap

pytestmark = pytest.mark.linux_only("needs slapd")

PEOPLE = f"ou=people,{BASE}"
Attribute = pyldap.PyLdapAttribute


@pytest.fixture(scope="module")
def server():
    with directories.slapd() as slapd:
        yield slapd


def client_of(server, user="", password="", tls=True):
    uri = f"ldaps://localhost:{server.tls_port}" if tls else f"localhost:{server.port}"
    ca = certificates.path("ca.crt")
    return pyldap.PyLdapClient(ldap_server_name=uri, username=user, password=password, ca_certificates_file=ca)


@pytest.fixture
def admin(server):
    client = client_of(server, ADMIN, PASSWORD)
    assert client.bind(), client.result_string()
    return client


def test_simple_binds(server, admin):
    assert (admin.transmission(), admin.bound(), admin.seq(), admin.bind(), admin.seq()) == (2, True, 1, False, 1)
    assert (admin.default_dn(), admin.root_dn(), admin.supports("digest-md5")) == (BASE, BASE, True)
    assert admin.close() and not admin.connected() and admin.search_all(BASE, "") == []

    wrong = client_of(server, ADMIN, "wrong")
    assert (wrong.bind(), wrong.result_code(), wrong.result_string()) == (False, 49, "invalidCredentials (#49)")
    nameless, passwordless = client_of(server, tls=False), client_of(server, ADMIN)
    assert nameless.bind() and nameless.transmission() == 1
    assert not passwordless.bind() and not passwordless.bind_sasl_digest()
    assert (passwordless.result_code(), passwordless.seq()) == (-1, 0)


def test_a_password_never_goes_in_the_clear_unasked(server):
    client = client_of(server, ADMIN, PASSWORD, tls=False)
    assert client.connect()
    client.settings().tls = True
    with raises("Exception occured: TLdapCheckMember.Bind with a password requires a TLS connection"):
        client.bind()
    assert (client.seq(), client.transmission()) == (0, 1)
    client.settings().allow_unsafe_password_bind = True
    assert client.bind()
    sent = client.seq()
    for message, change in (
        ("TLdapCheckMember.ExtModifyUserPassword", lambda: client.ext_modify_user_password(ADMIN, PASSWORD, "new")),
        ("TLdapCheckMember.ModifyPassword", lambda: client.modify_password(ADMIN, PASSWORD, "new")),
        ("Exception occured: TLdapCheckMember.AddComputer", lambda: client.add_computer(BASE, "pc1", "secret")),
    ):
        with raises(f"{message} requires encryption"):
            change()
    assert client.seq() == sent


def test_tls_checks_the_chain_and_the_name(server):
    client = client_of(server)
    client.tls_context.host_names_csv = "other.example.test"
    assert not client.connect() and "hostname mismatch" in client.result_string()
    client.new_tls_context(server=True, ca_certificates_file=certificates.path("other-ca.crt"))
    assert not client.connect() and "certificate verify failed" in client.tls_context.last_error
    client.tls_context.ignore_certificate_errors = True
    assert client.connect() and client.tls_context.enabled and "CN=localhost" in client.tls_context.peer_subject


def test_digest_bind(server):
    assert client_of(server, "alice", PASSWORD, tls=False).bind_sasl_digest()
    wrong = client_of(server, "alice", "wrong", tls=False)
    assert (wrong.bind_sasl_digest(), wrong.result_code()) == (False, 49)
    assert (wrong.bind_sasl_digest(4), wrong.result_code()) == (False, 7)
    with raises("Exception occured: Unsupported TLdapCheckMember.BindSaslDigest(daMD5) algorithm"):
        wrong.bind_sasl_digest(1)


def test_kerberos_seals_messages_larger_than_a_frame(server, tmp_path):
    code = """
        import sys
        from zorvlicences import pyldap
        settings = pyldap.PyLdapClientSettings("localhost", sys.argv[1], "alice", sys.argv[2], "", "ldap/localhost")
        client = pyldap.PyLdapClient(settings)
        print(*client.bind_sasl_kerberos(), client.transmission(), len(client.search_all(None, "(cn=user*)")))
        print(client.compare(sys.argv[3], "sn", "x" * 200_000), client.result_code())
    """
    for password, env in (kerberos.PASSWORD, server.realm.env), ("", server.realm.log_in(cache=tmp_path / "tickets")):
        output = run_python(code, server.port, password, ADMIN, env=env).stdout
        assert output.split() == ["True", "EXAMPLE.TEST\\alice", "2", "1200", "False", "5"]


def test_kerberos_that_does_not_start_fails_the_bind(server, tmp_path):
    code = """
        import sys
        from zorvlicences import pyldap
        client = pyldap.PyLdapClient(ldap_server_name="localhost:" + sys.argv[1])
        print(client.bind_sasl_kerberos()[0], client.result_code(), client.result_string())
    """
    (tmp_path / "krb5.conf").write_text("[libdefaults\n")
    output = run_python(code, server.port, env={"KRB5_CONFIG": str(tmp_path / "krb5.conf")}).stdout
    assert output == "False -1 Kerberos: Error initializing the library []\n"


def test_paged_searches_find_what_ldapsearch_finds(server, admin):
    expected = server.search(PEOPLE, "(sn=*)")
    options = [pyldap.roObjectNameAtRoot, pyldap.roAllValuesAsArray, pyldap.roRawValues, pyldap.roNoObjectName]
    found = admin.search_all(PEOPLE, "(sn=*)", options=options)
    assert len(found) == 1200
    assert {dn: {k: [v.encode() for v in vs] for k, vs in entry.items()} for dn, entry in found.items()} == expected
    assert len(admin.search_all(PEOPLE, "(sn=*)", max_count=10)) == 1000

    admin.search_page_size, names = 500, []
    while not names or admin.search_cookie:
        admin.search_cookie = admin.search_cookie
        assert admin.search(PEOPLE, False, "(sn=*)", ["cn"])
        names += [entry.object_name.lower() for entry in admin.search_result()]
    assert names == list(expected)


@pytest.mark.parametrize(
    "search_filter",
    [
        "(&(cn=user1*9)(!(cn=*11*)))",
        "(|(cn=alice) (mail=user7@*))",
        r"(sn=Surname\20of\20alice)",
        "(&(ou:dn:=people)(cn:caseExactMatch:=user5))",
        "(&(cn=a*)(createTimestamp>=20200101000000Z))",
        "(&(cn=a*)(sn~=Surname of alise))",
    ],
)
def test_filters_select_what_ldapsearch_selects(server, admin, search_filter):
    expected = list(server.search(BASE, search_filter, "1.1"))
    assert expected and list(admin.search_all(None, search_filter, ["cn"])) == expected


def test_document_shapes(admin):
    def find(*options, field="*"):
        return admin.search_all(PEOPLE, "(cn=user7)", ["postalCode", "roomNumber"], field, options=options)

    dn, fields = f"cn=user7,{PEOPLE}", {"postalCode": "01234", "roomNumber": 42}
    assert find() == {"example.test": {"people": {"user7": {"objectName": dn, **fields}}}}
    assert find(pyldap.roNoDCAtRoot, pyldap.roNoObjectName, field="_") == {"people": {"user7": {"_": fields}}}
    assert find(pyldap.roCanonicalNameAtRoot, field="") == {"example.test/people/user7": {}}
    assert find(pyldap.roObjectNameWithoutDCAtRoot, field="") == {"people/user7": {}}
    typed = find(pyldap.roCommonNameAtRoot, pyldap.roWithCanonicalName, pyldap.roTypesOnly)["user7"]
    assert (typed["canonicalName"], typed["postalCode"]) == ("example.test/people/user7", [])
    names = list(admin.search_all(PEOPLE, "(cn=user1*)", options=[pyldap.roCommonNameAtRoot, pyldap.roSortByName]))
    assert names == sorted(names)
    with raises("TLdapResultList.AppendTo: roNoDCAtRoot"):
        find(pyldap.roObjectNameAtRoot, pyldap.roCommonNameAtRoot)


def test_views_outlive_the_search_and_the_client(server):
    client = client_of(server)
    assert not client.search(BASE, False, "", None) and client.connect()
    first, mail = client.search_first(BASE, "(cn=alice)", ["MAIL"]), client.search_object(ADMIN, "", "mail")
    assert repr(client.search_first(BASE, "(cn=nobody)", [])) == '{object_name : "", attributes : []}'
    del client
    assert repr(first) == f"{{object_name : cn=alice,{BASE}, attributes : {{mail : alice@example.test}}}}"
    assert mail.values == ["admin@example.test"]


def test_changes(server, admin):
    dn, moved = f"cn=bob,{BASE}", f"cn=rob,{PEOPLE}"
    photo = Attribute("jpegPhoto", ["é\0"], pyldap.atUnicodePwd)
    attributes = [Attribute("objectClass", ["inetOrgPerson"]), Attribute("sn", ["a"]), Attribute("SN", ["b"])]
    assert admin.add(dn, [*attributes, Attribute("mail", []), Attribute("userPassword", ["old"]), photo])
    assert server.search(dn, "(cn=*)", "sn", "jpegPhoto") == {dn: {"sn": [b"a", b"b"], "jpegPhoto": ["é\0".encode()]}}
    assert (admin.add(dn, attributes), admin.result_code()) == (False, 68)

    assert admin.modify(dn, pyldap.lmoDelete, Attribute("sn", ["a"]))
    assert admin.modify(dn, pyldap.lmoReplace, Attribute("jpegPhoto", []))
    assert (admin.compare(dn, "sn", "b"), admin.compare(dn, "sn", "a"), admin.result_code()) == (True, False, 5)
    assert not admin.ext_modify_user_password(dn, "old", "") and not admin.ext_modify_user_password(dn, "wrong", "x")
    assert admin.ext_modify_user_password(dn, "old", "new") and client_of(server, dn, "new").bind()
    assert admin.extended("1.3.6.1.4.1.4203.1.11.3", "") and not admin.extended("1.2.3", "x")

    assert admin.modify_dn(dn, "cn=rob", PEOPLE, True)
    assert server.search(moved, "(cn=*)", "cn", "sn", "jpegPhoto") == {moved: {"cn": [b"rob"], "sn": [b"b"]}}
    assert admin.delete(moved) and server.search(moved) == {}
    assert (admin.delete(PEOPLE), admin.result_code()) == (False, 66)
