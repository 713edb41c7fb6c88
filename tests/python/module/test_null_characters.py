"""Texts from lists and dicts that become paths or C strings: the system would read them only up to a null
character, so one that holds it is refused, as the interpreter's own argument parser refuses it."""

import pytest
import zorvlicences as z
from support import certificates, raises, run_python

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
]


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
