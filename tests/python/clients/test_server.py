import json
import os
import pathlib
import urllib.parse
from concurrent.futures import ThreadPoolExecutor

import pytest
import zorvlicences as z
from support import GoneProxy, Month13, NoDate, Point, certificates, openid, raises, run_python, sized
from support.agent_services import PASSWORD, basic, management_server
from support.http_servers import free_port, scripted_apart

CLIENT = [certificates.path("client.crt"), certificates.path("client-encrypted.key"), certificates.PASSWORD]
issues_certificates = pytest.mark.linux_only("the server issues certificates with the openssl program")


@pytest.fixture(scope="module")
def server():
    with scripted_apart(management_server, tls=True) as served:
        yield served


@pytest.fixture
def ini(server, tmp_path):
    """More settings can be appended. Each test ends logged out."""
    path = tmp_path / "zorv-get.ini"
    path.write_text(f"[global]\nzorv_server={server.url}/app/\nverify_cert={certificates.path('ca.crt')}\n", "utf-8")
    server.requests()
    yield str(path)
    z.zorvserver_logout(str(path))


def add(ini, text):
    with open(ini, "a", encoding="utf-8") as file:
        print(text, file=file)


def seen(ini, action="whoami", **options):
    """The credentials that reach the server."""
    return json.loads(z.zorvserver_request(ini, action, **options)["content"])


def test_requests_on_the_wire(server, ini):
    result = z.zorvserver_request(ini, "api/a%20b?x=1", additional_headers="Cookie: a=1\r\n\rX-One: 1\nX-Two: 2")
    assert (result["http_status"], result["size"]) == (200, len(result["content"]))
    assert "Content-Type: application/json\r\n" in result["headers"]
    z.zorvserver_request(ini, "/post", data=b"a\0b")
    z.zorvserver_request(ini, "delete", "DELETE", "dropped")
    get, post, delete = server.requests()
    assert (get.method, get.path, get.headers["Accept"]) == ("GET", "/app/api/a%20b?x=1", "application/json")
    assert (get.headers["X-One"], get.headers["X-Two"]) == ("1", "2")
    assert (post.method, post.path, post.body) == ("POST", "/app/post", b"a\0b")
    assert post.headers["Content-Type"] == "application/json"
    assert (delete.method, delete.body) == ("DELETE", b"")
    assert not any("Cookie" in request.headers for request in (get, post, delete))


def test_what_is_refused_before_it_is_sent(server, ini, tmp_path):
    with raises("Unsupported method PUT"):
        z.zorvserver_request(ini, "a", "PUT", "data")
    with raises("Invalid line break in the action"):
        z.zorvserver_request(ini, "a HTTP/1.1\r\nX: y")
    with raises("zorv_server is not defined in your "):
        z.zorvserver_request(str(tmp_path / "none.ini"), "a")
    with raises("Invalid login_method 7"):
        z.zorvserver_login(ini, "bob", login_method=7)
    assert server.requests() == []


@pytest.mark.parametrize(
    "settings, action, status, content",
    [
        ("", "status?is=503", 503, "<h1>No</h1>"),
        ("", "rubbish", 666, "Bad answer from"),
        ("timeout=4", "slow", 666, "Cannot receive from"),
        ("http_proxy=127.0.0.1:1\nuse_http_proxy_for_server=1", "a", 400, "Http client error: Cannot connect to"),
        ("http_proxy=127.0.0.1:1", "a", 200, "{"),
    ],
)
def test_failures_are_statuses(ini, settings, action, status, content):
    add(ini, settings)
    result = z.zorvserver_request(ini, action)
    assert result["http_status"] == status and result["content"].startswith(content)


def test_an_untrusted_server_gets_no_password(server, ini):
    pathlib.Path(ini).write_text(f"[global]\nzorv_server={server.url}\nverify_cert={certificates.path('other-ca.crt')}")
    with raises("Login failed: Http client error: "):
        z.zorvserver_login(ini, "bob", PASSWORD)
    assert server.requests() == []


def test_a_401_is_answered_once_with_the_stored_password(server, ini):
    assert z.zorvserver_request(ini, "protected", user="bob")["http_status"] == 401
    assert z.zorvserver_request(ini, "protected", user="bob", password="wrong")["http_status"] == 401
    assert z.zorvserver_request(ini, "protected", user="bob", password=PASSWORD)["http_status"] == 200
    sent = [request.headers.get("Authorization") for request in server.requests()]
    assert sent == [None, None, basic("bob", "wrong"), None, basic("bob", PASSWORD)]
    assert z.zorvserver_request(ini, "protected", user="bob", try_kerberos=True)["http_status"] == 401


def test_client_certificates(server, ini):
    add(ini, f"client_certificate={CLIENT[0]}\nclient_private_key={certificates.path('client.key')}")
    assert seen(ini)["client"] is None
    assert seen(ini, use_ssl_auth=False)["client"] == "Test Client"
    context = dict(zip(["client_certificate", "client_private_key", "client_private_key_password"], CLIENT))
    assert seen(ini, auth_context=context)["client"] == "Test Client"
    assert seen(ini, auth_context={**context, "client_certificate": "missing"})["client"] is None
    wrong = z.zorvserver_request(ini, "a", auth_context={**context, "client_private_key_password": "wrong"})
    assert wrong["http_status"] == 400 and "Cannot use the private key" in wrong["content"]

    server.requests()
    assert z.zorvserver_request(ini, "no-certificates", data="body", auth_context=context)["http_status"] == 200
    sent = [(request.client, request.body) for request in server.requests()]
    assert sent == [("Test Client", b"body"), (None, b"body")]


def test_credentials_follow_no_redirection_to_another_server(server, ini):
    context = {"user": "ann", "token": "t", "session_cookies": {"a": {"Value": "1", "Path": "/"}}}
    context.update(client_certificate=CLIENT[0], client_private_key=certificates.path("client.key"))
    here = seen(ini, "redirect?to=/app/whoami", auth_context=context)
    assert here == {"authorization": "Bearer t", "client": "Test Client", "cookies": ["a=1"]}
    assert not any(seen(ini, f"redirect?to=https://127.0.0.1:{server.port}/x", auth_context=context).values())
    assert z.zorvserver_request(ini, "redirect?to=/redirect?to=/x")["http_status"] == 307


@pytest.mark.parametrize("status", [307, 308])
def test_a_body_follows_no_redirection_to_another_origin(server, ini, status):
    settings = pathlib.Path(ini).read_text()
    with scripted_apart(management_server) as plain:
        for other in plain.url, server.url.replace("localhost", "127.0.0.1"):
            moved = f"{server.url}/moved/{status}/{urllib.parse.quote(other + '/app/', safe='')}/"
            pathlib.Path(ini).write_text(settings.replace(f"{server.url}/app/", moved))
            with raises("Login failed"):
                z.zorvserver_login(ini, "alice", PASSWORD, login_method=1)
            assert z.zorvserver_request(ini, "post", data="body")["http_status"] == status
            assert z.zorvserver_request(ini, "whoami")["http_status"] == 200
        assert [request.method for request in plain.requests()] == ["GET"]
    assert [request.method for request in server.requests() if not request.path.startswith("/moved/")] == ["GET"]
    pathlib.Path(ini).write_text(settings)
    assert z.zorvserver_request(ini, "redirect?to=/app/post", data="body")["http_status"] == 200
    assert [(request.path, request.body) for request in server.requests()][-1] == ("/app/post", b"body")


def test_tokens_belong_to_their_user(ini):
    assert seen(ini, user="carl", token="unused")["authorization"] is None
    assert seen(ini, auth_context={"user": "carl", "token": "old"}, token="new")["authorization"] == "Bearer new"
    assert seen(ini, auth_context={"token": "nobody's"})["authorization"] == "Bearer nobody's"
    assert seen(ini)["authorization"] is None
    assert seen(ini, user="carl")["authorization"] == "Bearer new"


def test_parallel_calls_keep_their_own_credentials(ini):
    def call(number):
        name = f"user{number % 4}"
        context = {"user": name, "token": name, "session_cookies": {"session": {"Value": name, "Path": "/"}}}
        assert seen(ini, auth_context=context) == {
            "authorization": f"Bearer {name}",
            "client": None,
            "cookies": [f"session={name}"],
        }

    with ThreadPoolExecutor(8) as pool:
        list(pool.map(call, range(48)))


@pytest.mark.parametrize("make", [GoneProxy, NoDate, lambda: Month13(2024, 1, 1)], ids=["gone", "30-february", "month-13"])
def test_a_context_value_that_cannot_be_read_is_its_str(ini, make):
    context = {"session_cookies": {"session": {"Value": make(), "Path": "/"}}}
    assert seen(ini, auth_context=context)["cookies"] == ["session=gone"]


@pytest.mark.parametrize("kind", [sized(RuntimeError), sized(RuntimeError, tuple), sized(2**40)], ids=["raises", "tuple-raises", "2**40"])
def test_a_context_sequence_is_its_items_whatever_its_length_says(ini, kind):
    context = {"session_cookies": {"session": {"Value": "v", "Path": "/", "Flags": kind([Point()])}}}
    assert seen(ini, auth_context=context)["cookies"] == ["session=v"]


@pytest.mark.parametrize(
    "password, otp_code, sent_otp",
    [(PASSWORD, None, None), (PASSWORD + "{12345x}", None, "12345x"), (PASSWORD, "654321", "654321")],
)
def test_password_login(server, ini, password, otp_code, sent_otp):
    result = z.zorvserver_login(ini, "bob", password, CLIENT, otp_code=otp_code, get_acls=True)
    (request,) = server.requests()
    expected = {"user": "bob", "otp_code": sent_otp, "get_token": False, "password": PASSWORD}
    assert (request.method, request.path) == ("POST", "/app/api/v3/login")
    assert list(json.loads(request.body).items()) == [item for item in expected.items() if item[1] is not None]
    cookie = {"Value": "of-bob", "Expires": "", "Domain": "localhost", "Path": "/", "Secure": False, "HttpOnly": True}
    assert list(result.values()) == ["bob", *CLIENT, {"view": ["*"]}, {"session": cookie}]
    assert seen(ini)["cookies"] == ["session=of-bob"]


def test_a_refused_login_gives_the_start_of_the_page(ini):
    with raises("Login failed: ") as caught:
        z.zorvserver_login(ini, "bob", "wrong")
    assert str(caught.value) == "Login failed: " + ("Wrong " + "é" * 300)[:200]


@pytest.mark.parametrize("token", [{"password": "login-token"}, {"login_token": "login-token"}])
def test_token_login(server, ini, token):
    assert z.zorvserver_login(ini, "dora", login_method=z.zlmToken, get_token=True, **token)["token"] == "token-of-dora"
    assert b"login-token" not in server.requests()[0].body


def test_certificate_login(server, ini):
    z.zorvserver_login(ini, "eve", cert=CLIENT, login_method=z.zlmX509)
    (request,) = server.requests()
    assert (request.client, json.loads(request.body)) == ("Test Client", {"user": "eve", "get_token": False})


@issues_certificates
def test_the_issued_certificate_and_token_serve_until_logout(server, ini):
    login = z.zorvserver_login(ini, "Bob", PASSWORD, get_token=True)
    assert list(login) == ["user", "client_certificate", "client_private_key", "client_private_key_password", "token"]
    key = pathlib.Path(login["client_private_key"])
    assert "ENCRYPTED" in key.read_text() and key.stat().st_mode & 0o077 == key.parent.stat().st_mode & 0o077 == 0
    credentials = {"authorization": "Bearer token-of-bob", "client": "Bob", "cookies": ["session=of-bob"]}
    assert seen(ini, user="bob") == credentials
    server.requests()
    z.zorvserver_login(ini, "bob", PASSWORD)
    assert "client_csr" not in json.loads(server.requests()[0].body)

    assert seen(ini)["authorization"] is None
    assert z.zorvserver_logout(ini) is True
    logout = server.requests()[-1]
    assert (logout.path, logout.client) == ("/app/api/v3/logout", "Bob")
    assert (logout.headers["Authorization"], logout.headers["Cookie"]) == ("Bearer token-of-bob", "session=of-bob")
    assert not key.exists() and not os.path.exists(login["client_certificate"])
    z.zorvserver_logout(ini)
    assert server.requests() == []
    assert not any(seen(ini, user="bob").values())


@issues_certificates
def test_openid_login(server, ini, tmp_path, monkeypatch):
    add(ini, "[openid]\nclient_id=local\nauthorization_endpoint=https://id.test/auth")
    add(ini, f"redirect_uri=http://127.0.0.1:{free_port()}/")
    monkeypatch.setenv("PATH", openid.install_browser(tmp_path, "state={state}&code=code:fay"))
    login = z.zorvserver_login(ini, "", get_token=True)
    assert login["token"] == "token-of-fay" and "client_id=from-server" in (tmp_path / "opened").read_text()
    actions = [request.path.rpartition("/")[2] for request in server.requests()]
    assert actions == ["oauth2_params", "login", "get_temp_client_cert"]
    assert seen(ini, user="fay")["client"] == "fay"

    openid.install_browser(tmp_path, "state={state}&error=access_denied")
    with raises("Login failed: Unable to get OIDC access code from authorization server"):
        z.zorvserver_login(ini, "fay", login_method=z.zlmOAuth2)


@issues_certificates
def test_no_secret_reaches_the_log_and_no_key_outlives_the_process(ini, tmp_path):
    code = f"""
        import zorvlicences as z
        login = z.zorvserver_login({ini!r}, "bob", {PASSWORD + "{987654}"!r}, get_token=True)
        z.zorvserver_request({ini!r}, "protected", auth_context=login, user="bob", password={PASSWORD!r})
        print(login["client_private_key_password"])
    """
    home = tmp_path / "home"
    folders = dict.fromkeys(["HOME", "TEMP", "XDG_STATE_HOME", "XDG_DATA_HOME"], str(home))
    output = run_python(code, "--loglevel=debug", env=folders).stdout
    log = "".join(path.read_text() for path in home.rglob("*.log"))
    assert "TZorvServer.HttpRequest URL" in log and not list(home.rglob("tc-*"))
    for secret in PASSWORD, "987654", "token-of-bob", basic("bob", PASSWORD)[6:], output.splitlines()[-1]:
        assert secret not in log
