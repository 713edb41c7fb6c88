import json
import pathlib
import socket
import subprocess
import sys
import urllib.parse
from concurrent.futures import ThreadPoolExecutor

import pytest
import zorvlicences as z
from support import certificates, openid, raises, wine
from support.http_servers import free_port, nginx, wait_for

Client = z.openidconnect.OpenIdConnectClient
linux_programs = pytest.mark.linux_only("the provider and the browser are Linux programs")


@pytest.fixture
def client():
    made = Client()
    made.redirect_uri = f"http://127.0.0.1:{free_port()}/callback"
    return made


def test_settings(client):
    keys = "scope issuer client_id client_secret http_proxy callback_timeout useragent_message"
    assert list(client.config) == keys.split()
    assert (client.scope, client.callback_timeout, str(client)) == ("openid", 60, "ZorvOpenIdConnectClient")
    client.config = {"Client_Id": "a", "token_endpoint": "https://id.test/token", "unknown": 1}
    client.CALLBACK_timeout = "5"
    assert (client.CLIENT_ID, client.token_endpoint) == ("a", "https://id.test/token")
    assert client.config["callback_timeout"] == 5
    assert client.userinfo_endpoint == "" and not hasattr(client, "unknown")
    with raises("callback_timeout must be an integer"):
        client.callback_timeout = "soon"
    with raises("config must be a dict"):
        client.config = 3


@pytest.mark.parametrize(
    "name, text, loaded",
    [
        ("日本.json", '{"scope": "mail"}', True),
        ("a.jsonc", '// ours\n{"issuer": "https://a/*", /* not "no" */ "scope": "mail",\n} // end', True),
        ("a.jsonc", '{"scope": "mail"} /* open', False),
        ("a.ini", "[openid]\nscope=no\n[other]\nScope=mail", True),
        ("a.conf", '{"scope": "mail"}', True),
        ("a.conf", "[other]\nscope=mail", True),
        ("a.json", "[other]\nscope=mail", False),
        ("a.ini", None, False),
    ],
)
def test_load_config(client, tmp_path, name, text, loaded):
    if text:
        (tmp_path / name).write_text(text)
    assert client.load_config(str(tmp_path / name), "other") is loaded
    assert client.scope == ("mail" if loaded else "openid")


@linux_programs
def test_the_whole_flow_against_a_real_provider(client, tmp_path, monkeypatch):
    monkeypatch.setenv("PATH", openid.install_browser(tmp_path))
    with openid.provider(client.redirect_uri) as issuer:
        client.config = {"issuer": issuer + "/", **openid.CLIENT}
        code = client.get_access_code()
        tokens = client.exchange_code_for_token(code)
        assert z.jwt_unsafe_parse(tokens["id_token"])["sub"] == "alice"
        assert client.user_info() == client.user_info(tokens["access_token"]) == {"sub": "alice"}
        assert client.exchange_code_for_token(code)["error"] == "invalid_grant"
        assert client.user_info() == {"sub": "alice"}  # without a token, it goes through the browser again
        client.introspection_endpoint = client.userinfo_endpoint
        assert client.introspect() == {"sub": "alice"}
        assert client.introspect("forged")["error"] == "invalid_token"
    assert len((tmp_path / "opened").read_text().splitlines()) == 2
    assert client.user_info() is None


@pytest.mark.drives_wine
def test_the_windows_dll_opens_the_registered_browser():
    code = r"""
        import sys, winreg, zorvlicences as z
        browser, *values = sys.argv[1:]
        command = f'"{sys.executable}" -I "{browser}" "%1"'
        winreg.SetValue(winreg.HKEY_CLASSES_ROOT, r"http\shell\open\command", winreg.REG_SZ, command)
        client = z.openidconnect.OpenIdConnectClient()
        client.config = dict(zip(["issuer", "redirect_uri", "client_id", "client_secret"], values))
        assert client.user_info() == {"sub": "alice"}
    """
    redirect_uri = f"http://127.0.0.1:{free_port()}/callback"
    with openid.provider(redirect_uri) as issuer:
        settings = [issuer, redirect_uri, *openid.CLIENT.values()]
        wine.run_python(code, pathlib.Path(openid.__file__), *settings, own_wine=True)


@linux_programs
@pytest.mark.parametrize(
    "query, code",
    [("state={state}&code=a%2Bb", "a+b"), ("state=forged&code=a", None), ("state={state}&error=access_denied", None)],
)
def test_redirects(client, tmp_path, monkeypatch, query, code):
    monkeypatch.setenv("PATH", openid.install_browser(tmp_path, query))
    client.config = {"authorization_endpoint": "https://id.test/auth?tenant=1", "client_id": "a b"}
    assert client.get_access_code() == code
    asked = urllib.parse.parse_qsl(urllib.parse.urlsplit((tmp_path / "opened").read_text().strip()).query)
    assert [name for name, _ in asked] == ["tenant", "response_type", "client_id", "redirect_uri", "state", "scope"]


@linux_programs
def test_no_browser_opens_on_a_file_or_towards_a_taken_port(client, tmp_path, monkeypatch):
    monkeypatch.setenv("PATH", openid.install_browser(tmp_path, "code=1"))
    for client.authorization_endpoint in "", "file:///bin/sh", "calc.exe", "\\\\host\\a.exe", 'http://a/" --x':
        with raises("Unable to get authorization_endpoint from issuer "):
            client.get_access_code()
    client.authorization_endpoint = "https://id.test/auth"
    with socket.create_server(("127.0.0.1", 0)) as other, raises("Cannot listen on 127.0.0.1:"):
        client.redirect_uri = f"http://127.0.0.1:{other.getsockname()[1]}/"
        client.get_access_code()
    assert not (tmp_path / "opened").exists()


@linux_programs
def test_discovery_checks_the_certificate_and_is_tried_again():
    with nginx(certificate="server") as server:
        client = Client()
        client.config = {"issuer": server.url, "verify_cert": certificates.path("ca.crt")}
        assert client.token_endpoint == ""
        server.publish(".well-known/openid-configuration", json.dumps({"token_endpoint": "found"}).encode())
        assert client.token_endpoint == "found"
        for verify_cert, endpoint in ("", ""), ("TRUE", ""), ("False", "found"):
            client = Client()
            client.config = {"issuer": server.url, "verify_cert": verify_cert}
            assert client.token_endpoint == endpoint


def connect(port, address="127.0.0.1"):
    try:
        return socket.create_connection((address, port))
    except ConnectionError:
        return None


def test_the_listener_ignores_idle_connections_and_can_be_used_again():
    port = free_port()
    with ThreadPoolExecutor() as pool:
        for code in "first", "second":
            waiting = pool.submit(z.listen_oidc_code_state, port)
            with wait_for(lambda: connect(port)):
                connect(port).close()
                assert not connect(port, "127.0.0.2")
                with connect(port) as browser, browser.makefile("rb") as page:
                    browser.sendall(f"GET /callback?code={code} HTTP/1.1\r\nHost: x\r\n\r\n".encode())
                    assert b"You can close this window." in page.read()
            assert waiting.result() == code
    with raises("No OpenID Connect code was received"):
        z.listen_oidc_code_state(port, timeout=0)


def test_a_listener_that_waits_in_vain(client):
    client.callback_timeout = 0
    assert client.listen_oauth2_code_state() is None

# A browser of its own process, since the listener keeps the interpreter lock while it waits.
BROWSER = """
import sys, time, urllib.request
for _ in range(400):
    try:
        urllib.request.build_opener(urllib.request.ProxyHandler({})).open(sys.argv[1]).read()
        break
    except OSError:
        time.sleep(0.05)
"""


@pytest.mark.parametrize("query, code", [("code=c", "c"), ("state=&code=c", "c"), ("state=x&code=c", None)])
def test_a_listener_that_sent_no_state_takes_a_redirect_without_one(client, query, code):
    client.callback_timeout = 20
    with subprocess.Popen([sys.executable, "-c", BROWSER, f"{client.redirect_uri}?{query}"]) as browser:
        assert client.listen_oauth2_code_state() == code
    assert browser.returncode == 0
