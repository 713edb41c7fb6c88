import datetime
import re

import pytest
from support import raises
from zorvlicences import pyldap

Attribute, Result = pyldap.PyLdapAttribute, pyldap.PyLdapResult


def test_constants_are_ordinals():
    names = "lccTlsFirst roRawEncryptionTypes leSuccess leNoOperation atTokenGroups gtSecurity satGroup uacLockedOut"
    assert [getattr(pyldap, name) for name in names.split()] == [3, 20, 1, 74, 56, 6, 1, 3]
    assert sum(isinstance(value, int) for value in vars(pyldap).values()) == 270
    assert not hasattr(pyldap, "lctEncrypted") and not hasattr(pyldap, "__version__")


def test_module_functions():
    assert pyldap.parse_dn("CN=Smith\\, J\\c3\\a9\\\r\n!,uid=a=b\\") == [("CN", "Smith, Jé!"), ("uid", "a=b")]
    # Each escape is resolved once.
    assert pyldap.parse_dn("CN=\\5c41\\\\42") == [("CN", "\\41\\42")]
    assert pyldap.parse_dn("CN=a,nothing") == []
    assert pyldap.cldap_get_best_ldap_controller([], "corp.test") == ""
    assert pyldap.cldap_get_domain_info("corp.test", "127.0.0.1:9", timeout_ms=1) is None
    with raises("Invalid input name: a*"):
        pyldap.cldap_get_domain_info("a*", "127.0.0.1:9")
    with raises("Range check error"):
        pyldap.cldap_get_ldap_controller("corp.test", timeout_ms=-1)


def test_settings():
    settings = pyldap.PyLdapClientSettings("h", password="p", allow_unsafe_password_bin=True)
    settings["timeout"], settings.target_port = "2000", 636
    with raises("Could not convert"):
        settings.timeout = "soon"
    assert list(settings.__dict__()) == settings.keys() and settings["other"] is None
    assert list(settings.__dict__().values()) == ["h", "636", "", "p", "", "", 2000, False, True]
    client = pyldap.PyLdapClient(settings)
    settings.target_host, client.settings().username = "changed", "u"
    view = client.settings()
    del client
    assert (view.target_host, view.username) == ("h", "u")
    with raises("Argument for PyLdapClient must be LdapClientSettings", SystemError):
        pyldap.PyLdapClient(None)


@pytest.mark.parametrize(
    "name, expected",
    [
        ("h", ["h", "389", False, ""]),
        ("h:636", ["h", "636", True, ""]),
        ("ldap://h:636", ["h", "636", False, ""]),
        ("ldaps://h/corp.test", ["h", "636", True, "corp.test"]),
        ("http://h", ["", "389", False, ""]),
    ],
)
def test_server_names(name, expected):
    settings = pyldap.PyLdapClient(domain_name="d.test", ldap_server_name=name).settings()
    assert [settings[key] for key in ("target_host", "target_port", "tls", "kerberos_dn")] == expected
    assert settings.kerberos_spn == "LDAP/h@D.TEST"


def test_misuse_raises_and_changes_nothing():
    client = pyldap.PyLdapClient(ldap_server_name="h")
    with raises("Bad LDAP server name h:x"):
        client.__init__(ldap_server_name="h:x")
    with raises("Exception occured: TypeError"):
        client.version = "2"
    with raises("Exception occured: Range check error"):
        client.connect([3])
    assert (client.settings().target_host, client.version, str(client)) == ("h", 3, "Ldap Client by Brennix")
    with raises("Exception occured: The object is not initialized"):
        pyldap.PyLdapClient.__new__(pyldap.PyLdapClient).bind()
    with raises("Exception occured: The object is not initialized"):
        client.modify("cn=x", 0, Attribute.__new__(Attribute))
    with raises("The object is not initialized"):
        pyldap.PyLdapClient(pyldap.PyLdapClientSettings.__new__(pyldap.PyLdapClientSettings))


def test_attributes_and_results():
    mail = Attribute("MAIL", ["m1"])
    mail.values = ["m2"]
    with raises("Exception occured: Invalid value for str argument"):
        mail.values = ["m3", 4]
    with raises("values must be a list"):
        mail.values = "m3"
    result = Result(r"uid=a\,cn=b,dc=y,cn=x", [Attribute("cn", []), mail, Attribute("mail", ["m3"])])
    result.object_attributes[0].values = ["only in the copy"]
    text = r"{object_name : uid=a\,cn=b,DC=y,CN=x, attributes : {mail : m1, m2, m3}}"
    assert (repr(result), mail.type, result.object_attributes[0].type) == (text, 0, pyldap.atMail)
    with raises("ERROR while creating PyLdapResult. result item is not a PyLdapAttribute"):
        Result("cn=x", [1])

    results = pyldap.PyLdapResultList([result, 5, result])
    assert str(results) == f"[{text}, {text}]"
    results.items[0].object_name = "cn=z"
    results.items = results.items[:1]
    assert ([item.object_name for item in results.items], repr(result)) == (["CN=z"], text)
    named = Attribute("cn", [])
    with pytest.raises(AttributeError):
        named.name = "sn"
    assert named.name == "cn"


def test_users_and_groups():
    day = datetime.datetime(2024, 3, 14)
    common = pyldap.PyLdapObject("an", name="n", when_created=day, when_changed=day.replace(hour=9), custom_names=["c"])
    user = pyldap.PyLdapUser(mail="m", last_logon=day, user_account_control=[12, 8, 15, 99], a_ldap_object=common)
    assert (user.user_account_control, user.pwd_last_set) == ([8, 12, 15], datetime.datetime(1899, 12, 30))
    assert (dict(user)["last_logon"], user["sAMAccountName"]) == (day, None)
    assert user["user_account_control"] == "NormalAccount,PasswordDoNotExpire,KerberosTrustedForDelegation"
    assert "[USER_ACCOUNT_CONTROL_NORMAL_ACCOUNT, USER_ACCOUNT_CONTROL_PASSWORD_DONOT_EXPIRE]" in repr(user)

    group = pyldap.PyLdapGroup(513, [1, 6], ["a", "b"])
    group.ldap_object, group.group_type = user.ldap_object, 5
    with raises("Exception occured: Range check error"):
        group.primary_group_id = -1
    # Dates follow the regional settings.
    date, time = re.search(r"whenChanged : (\S*14\S*) (0?9.00.00.*?),", repr(group)).groups()
    assert repr(group) == (
        "{Primary_group_id : 513, member : a, b, group_type : [GROUP_TYPE_GLOBAL, GROUP_TYPE_SECURITY], ldap_object : "
        "{sAMAccountName : an, distinguishedName : , canonicalName : , name : n,  CN : ,  description : ,  objectSid : "
        f",  objectGUId : ,  whenCreated : {date},  whenChanged : {date} {time},  customNames : c "
        "customValues : }}"
    )
    with raises("group_type, member must be list. a_ldap_object must be a PyLdapObject"):
        pyldap.PyLdapGroup(member="a")


def test_tls_context():
    client = pyldap.PyLdapClient()
    client.tls_context.with_peer_info, client.tls_context.private_password = "yes", "hidden"
    view = client.tls_context
    del client
    assert "with_peer_info: -1, allow_deprecated_tls: 0" in repr(view) and "hidden" not in repr(view)
    view.__init__(host_names_csv="h")
    assert (view.private_password, "host_name_csv: h," in repr(view)) == ("", True)
    assert pyldap.PyNetTlsContext(last_error="e").last_error == "e"
