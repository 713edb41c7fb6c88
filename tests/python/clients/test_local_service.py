import json
import os

import pytest
import zorvlicences as z
from support import certificates, raises
from support.agent_services import basic, local_service
from support.http_servers import free_port, scripted_apart

NO_TOKEN = "Invalid service response for GetLocalServiceToken, no token."


@pytest.fixture(scope="module")
def running():
    with scripted_apart(local_service, tls=True) as served:
        yield served


@pytest.fixture
def configure(tmp_path):
    def write(*lines):
        (tmp_path / "zorv-get.ini").write_text("\n".join(["[global]", *lines]), "utf-8")
        z.set_zorv_configfilename(str(tmp_path / "zorv-get.ini"))

    yield write
    write()


@pytest.fixture
def service(running, configure, tmp_path):
    (tmp_path / "localservice.crt").write_bytes(certificates.read("ca.crt"))
    configure(f"zorvservice_port={running.port}", f"public_dir={tmp_path}")
    running.requests()
    return running


def test_login(service):
    assert z.zorv_local_login("bob", "pé") == {"token": "token-of-bob", "groups": ["users", "é"]}
    (request,) = service.requests()
    assert (request.method, request.path, request.headers["Authorization"]) == ("POST", "/login", basic("bob", "pé"))
    assert len(json.loads(request.body)["secret"]) == 64


def test_each_way_to_a_token(service):
    assert z.zorv_local_json_get("a", "given", "bob", "p") == {"authorization": "Bearer given"}
    assert z.zorv_local_json_get("a?b=1", user="bob", data="{}") == {"authorization": "Bearer token-of-bob"}
    path = z.zorv_local_json_get("a")["authorization"].removeprefix("Bearer own:")
    assert os.path.isabs(path) and not os.path.exists(path)
    requests = service.requests()
    lines = [f"{request.method} {request.path}" for request in requests]
    assert lines == ["GET /a", "POST /login", "POST /a?b=1", "POST /localtoken", "GET /a"]
    assert [name for name, _ in requests[0].lines].count("Authorization") == 1
    assert z.zorv_local_json_get("text", "given") == "[1]"


@pytest.mark.parametrize(
    "action, token, message",
    [
        ("status?is=404", "t", "Client Error Not Found (404): No"),
        ("status?is=503", "t", "Server Error Service Unavailable (503)"),
        ("rubbish", "t", "Client Error Client Side Connection Error (666)"),
        ("slow", "t", "Client Error Client Side Connection Error (666)"),
        ("a\r\nX: 1", "t", "Invalid line break in the action"),
        ("a", "t\nX: 1", "Invalid line break in the token"),
    ],
)
def test_failures(service, action, token, message):
    with raises(message):
        z.zorv_local_json_get(action, token, timeoutms=4000 if action == "slow" else -1)


def test_only_a_real_token_file_is_deleted(service, tmp_path):
    for user in "html", "file":
        with raises(NO_TOKEN):
            z.zorv_local_login(user, str(tmp_path / "missing"))
    victim = tmp_path / "victim"
    victim.write_bytes(b"precious" * 8)
    for user in "file", "binary":
        with pytest.raises(Exception, match="Invalid Input|not a printable text"):
            z.zorv_local_login(user, str(victim))
        assert victim.exists()


@pytest.mark.linux_only("Wine makes no links")
def test_a_link_is_no_token_file(service, tmp_path):
    link = tmp_path / "link"
    link.symlink_to("link.target")
    with raises(f"{link} is not a token file"):
        z.zorv_local_login("link", str(link))
    assert link.exists()


def test_the_service_must_prove_itself(service, tmp_path):
    (tmp_path / "localservice.crt").write_bytes(certificates.read("other-ca.crt"))
    with pytest.raises(Exception, match="certificate"):
        z.zorv_local_login("bob", "p")
    (tmp_path / "localservice.crt").unlink()
    with raises(f"Missing local service certificate {tmp_path / 'localservice.crt'}"):
        z.zorv_local_login("bob", "p")
    assert service.requests() == []


def test_without_tls(configure):
    with scripted_apart(local_service) as plain:
        configure(f"zorvservice_port={plain.port}", "disable_tls=1")
        assert z.zorv_local_login("bob")["token"] == "token-of-bob"
    configure(f"zorvservice_port={free_port()}", "disable_tls=1")
    with raises("Cannot connect to 127.0.0.1:"):
        z.zorv_local_login("bob")
