import base64
import json
import os
import subprocess

import pytest
import zorvlicences as z
from support import raises, run_python, wine
from support.apache import apache
from support.http_servers import answer, scripted
from support.kerberos import PASSWORD, REALM, kdc

pytestmark = pytest.mark.linux_only("the KDC and Apache are Linux programs")


@pytest.fixture(scope="module")
def realm():
    with kdc(users=("alice", "Bob")) as running, apache(running) as running.url:
        yield running


@pytest.fixture
def ini(realm, tmp_path, monkeypatch):
    """The session has no ticket, until one is put into `tickets`."""
    for name, value in {**realm.env, "KRB5CCNAME": f"FILE:{tmp_path}/tickets"}.items():
        monkeypatch.setenv(name, value)
    path = tmp_path / "zorv-get.ini"
    path.write_text(f"[global]\nzorv_server={realm.url}\nspn_domain={REALM}\n")
    yield str(path)
    z.zorvserver_logout(str(path))


def test_with_the_ticket_of_the_session(realm, ini, tmp_path):
    assert z.zorvserver_request(ini, "a", try_kerberos=True)["http_status"] == 401
    realm.log_in("Bob", tmp_path / "tickets")
    before = (tmp_path / "tickets").read_bytes()
    assert z.zorvserver_request(ini, "a")["http_status"] == 401
    assert f"X-User: Bob@{REALM}" in z.zorvserver_request(ini, "a", data="{}", try_kerberos=True)["headers"]
    z.zorvserver_login(ini, f"Bob@{REALM.lower()}")
    z.zorvserver_login(ini, "anybody", login_method=z.zlmSessionKerberos)
    assert (tmp_path / "tickets").read_bytes() == before


def test_a_failed_negotiation_is_logged_by_the_class_of_its_error(ini, tmp_path):
    code = f"import zorvlicences as z; print(z.zorvserver_request({ini!r}, 'a', try_kerberos=True)['http_status'])"
    output = run_python(code, "--loglevel=debug", env={"XDG_STATE_HOME": str(tmp_path)}).stdout
    log = "".join(path.read_text() for path in tmp_path.glob("*.log"))
    assert output == "401\n" and " warn  Unable to negotiate SSPI: ESecurityError\n" in log


def test_with_a_password(ini, tmp_path):
    user = f"alice@{REALM.lower()}"
    with raises("Login failed: "):
        z.zorvserver_login(ini, user, "wrong")
    z.zorvserver_login(ini, user, PASSWORD)
    # The login has not left its password in the session.
    assert z.zorvserver_request(ini, "a", user=user, try_kerberos=True)["http_status"] == 401
    result = z.zorvserver_request(ini, "a", user=user, password=PASSWORD, try_kerberos=True)
    assert f"X-User: alice@{REALM}" in result["headers"]
    assert not (tmp_path / "tickets").exists()


def test_the_server_step_accepts_curl(realm, ini, tmp_path):
    def script(request):
        accepted = z.compute_negotiate_server_authenticate_header(str(realm.keytab), str(request.headers))
        if not accepted:
            return answer(401, b"", "WWW-Authenticate: Negotiate")
        return answer(200, accepted["auth_user"].encode(), accepted["www_authenticate"])

    env = {**os.environ, **realm.log_in("alice", tmp_path / "tickets")}
    with scripted(script) as server:
        url = server.url.replace("127.0.0.1", "localhost")
        command = ["curl", "-sf", "--noproxy", "*", "--negotiate", "-u", ":", url]
        assert subprocess.run(command, env=env, check=True, stdout=subprocess.PIPE).stdout == f"{REALM}\\alice".encode()

    replayed = server.requests[-1].headers["Authorization"].split()[1]
    for token in replayed, "!!", "AAAA", base64.b64encode(b"NTLMSSP\0\1\0\0\0").decode():
        header = f"Authorization: Negotiate {token}"
        assert z.compute_negotiate_server_authenticate_header(str(realm.keytab), header) is None
    assert z.compute_negotiate_server_authenticate_header(None, None) is None


@pytest.mark.drives_wine
def test_the_windows_dll_negotiates_through_sspi(realm, ini, tmp_path):
    code = """
        import json, sys, zorvlicences as z
        print(json.dumps(z.zorvserver_request(sys.argv[1], "a", try_kerberos=True)))
    """
    env = realm.log_in("alice", tmp_path / "tickets")
    result = json.loads(wine.run_python(code, wine.path(ini), env=env).stdout)
    assert f"X-User: alice@{REALM}" in result["headers"]
