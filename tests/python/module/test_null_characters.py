"""Texts from lists and dicts that become paths or C strings: the system would read them only up to a null
character, so one that holds it is refused, as the interpreter's own argument parser refuses it."""

import pathlib
import types

import pytest
import zorvlicences as z
from support import certificates, raises, run_python
from support.update_agent import settings_of

CERTIFICATE = certificates.path("client.crt")
KEY = certificates.path("client.key")


@pytest.fixture
def ini(tmp_path):
    """A server that no one answers at: a call that gets as far as connecting fails otherwise."""
    path = tmp_path / "zorv-get.ini"
    path.write_text("[global]\nzorv_server=https://127.0.0.1:1/app/\n", "utf-8")
    return str(path)


def context(**changed):
    return {"client_certificate": CERTIFICATE, "client_private_key": KEY, "client_private_key_password": "", **changed}


CALLERS = [
    pytest.param(lambda ini, text: z.get_template_filenames([text]), id="template-list"),
    pytest.param(lambda ini, text: z.get_template_filenames(text), id="template"),
    pytest.param(lambda ini, text: z.zorvwget("http://127.0.0.1:1/x", ini + ".out", cert=[text]), id="wget-cert"),
    pytest.param(lambda ini, text: z.zorvwget("http://127.0.0.1:1/x", ini + ".out", cert=[CERTIFICATE, KEY, text]), id="wget-password"),
    pytest.param(lambda ini, text: z.zorvserver_login(ini, "bob", "pw", [text, KEY]), id="login-cert"),
    pytest.param(lambda ini, text: z.zorvserver_login(ini, "bob", "pw", (CERTIFICATE, text)), id="login-key"),
    pytest.param(lambda ini, text: z.zorvserver_request(ini, "a", auth_context=context(client_certificate=text)), id="context-cert"),
    pytest.param(lambda ini, text: z.zorvserver_request(ini, "a", auth_context=context(client_private_key=text)), id="context-key"),
    pytest.param(lambda ini, text: z.zorvserver_request(ini, "a", auth_context=context(client_private_key_password=text)), id="context-password"),
    pytest.param(lambda ini, text: z.pyldap.cldap_get_best_ldap_controller(["127.0.0.1" + text], "example.test", timeout_ms=1), id="ldap-servers"),
    pytest.param(lambda ini, text: z.get_exe_certificate_stuff(text), id="exe-stuff"),
    pytest.param(lambda ini, text: z.get_exe_config_descriptions(text), id="exe-configs"),
    pytest.param(lambda ini, text: z.stuff_exe_certificate(text, ini + ".exe", b""), id="stuff-source"),
    pytest.param(lambda ini, text: z.stuff_exe_certificate(CERTIFICATE, text, b""), id="stuff-target"),
    pytest.param(lambda ini, text: z.zorvwget("http://127.0.0.1:1/x", ini + ".out", verify_cert=text), id="wget-verify"),
    pytest.param(lambda ini, text: z.localpeercache_args("http://127.0.0.1:1/x", "0" * 64, ca_certificate_file=text), id="peer-ca"),
    *[
        pytest.param(lambda ini, text, name=name: setattr(z.pyldap.PyNetTlsContext(), name, text), id=f"tls-{name}")
        for name in ["certificate_file", "private_key_file", "private_password", "ca_certificates_file", "cipher_list", "host_names_csv"]
    ],
    *[
        pytest.param(lambda ini, text, name=name, set=set: set(z.pyldap.PyLdapClientSettings(), name, text), id=f"ldap-{how}-{name}")
        for name in ["target_host", "target_port", "username", "password", "kerberos_dn", "kerberos_spn"]
        for how, set in [("attribute", setattr), ("item", lambda settings, name, text: settings.__setitem__(name, text))]
    ],
    *[
        pytest.param(lambda ini, text, name=name, set=set: set(z.openidconnect.OpenIdConnectClient(), name, text), id=f"openid-{how}-{name}")
        for name in ["verify_cert", "http_proxy", "redirect_uri", "issuer", "token_endpoint"]
        for how, set in [("attribute", setattr), ("config", lambda client, name, text: setattr(client, "config", {name: text}))]
    ],
    *[
        pytest.param(lambda ini, text, name=name: z.zorvwua.update_from_zorv(agent(ini, **{name: text})), id=f"wua-{name}")
        for name in ["config_filename", "zorv_base_dir", "dbpath", "persistent_root_dir"]
    ],
    # tests/python/winupdate/test_scripted_agent.py has the answers of the callables, which need an update run.
]


def agent(ini, **changed):
    return types.SimpleNamespace(**{**vars(settings_of(pathlib.Path(ini).parent)), **changed})


@pytest.mark.parametrize("call", CALLERS)
def test_a_text_with_a_null_character_is_refused(ini, call):
    with raises("embedded null character", ValueError):
        call(ini, CERTIFICATE + "\0.secret")


def test_template_names_are_not_cut_at_a_null_character(tmp_path):
    (tmp_path / "templates").mkdir()
    (tmp_path / "templates" / "abc").write_text("")
    code = """
        import sys, zorvlicences as z
        z.set_zorv_base_dir(sys.argv[1])
        print(len(z.get_template_filenames(["abc"], only_existing=True)))
        for name in ["abc\\0.secret"], ["abc\\0/../../etc/passwd"], "abc\\0.secret":
            try:
                print(z.get_template_filenames(name, only_existing=True))
            except ValueError as error:
                print(error)
    """
    lines = run_python(code, tmp_path).stdout.splitlines()
    assert lines[0] != "0" and lines[1:] == ["embedded null character"] * 3


def test_texts_that_stay_values_keep_a_null_character():
    tls, client = z.pyldap.PyNetTlsContext(), z.openidconnect.OpenIdConnectClient()
    tls.peer_info = client.client_id = client.scope = "a\0b"
    client.config = {"client_secret": "c\0d"}
    assert (tls.peer_info, client.client_id, client.scope, client.client_secret) == ("a\0b", "a\0b", "a\0b", "c\0d")
