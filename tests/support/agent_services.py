"""Scripts for `scripted_apart` that stand in for the management server and for the agent's own services."""

import base64
import json
import os
import sys
import tempfile
import time
import urllib.parse

import zorvlicences as z
from support import certificates, run_program
from support.http_servers import answer

PASSWORD = "pass wörd"


def basic(user, password):
    return "Basic " + base64.b64encode(f"{user}:{password}".encode()).decode()


def _json(value, *headers):
    return answer(200, json.dumps(value).encode(), "Content-Type: application/json", *headers)


def _route(request):
    url = urllib.parse.urlsplit(request.path)
    return url.path.rpartition("/")[2], dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))


def _misbehave(action, query):
    if action == "status":
        return answer(int(query["is"]), b"<h1>No</h1>")
    if action == "rubbish":
        return [b"220 mail ready\r\n\r\n"]
    if action == "slow":
        time.sleep(30)
    return None


def _issue(request):
    """Windows has no openssl program, so there the server issues nothing."""
    if not request or sys.platform == "win32":
        return ""
    ca = ["-CA", certificates.path("ca.crt"), "-CAkey", certificates.path("ca.key"), "-set_serial", "7"]
    return run_program("openssl", "x509", "-req", "-copy_extensions", "copy", *ca, stdin=request.encode()).decode()


def _log_in(request):
    """It knows users in lower case. A password "code:NAME" is NAME's authorisation code."""
    fields = json.loads(request.body)
    password, user = fields.get("password", ""), fields["user"].lower()
    if user == "zorv_oidc_auth" and password.startswith("code:"):
        user = password[5:]
    elif not (password == PASSWORD or request.client or request.headers["Authorization"] == "Bearer login-token"):
        return answer(401, ("<html><b>Wrong</b> " + "é" * 300 + "</html>").encode())
    result = {
        "auth_result": {"user": user, "auth_method": "any"},
        "token": f"token-of-{user}" if fields["get_token"] else "",
        "user_acls": {"view": ["*"]},
        "client_certificate": _issue(fields.get("client_csr")),
    }
    return _json({"success": True, "result": result}, f"Set-Cookie: session=of-{user}; Path=/; HttpOnly")


def management_server(request):
    """Under "/moved/STATUS/TARGET/", every request is redirected to TARGET, quoted whole in that segment."""
    action, query = _route(request)
    if request.path.startswith("/moved/"):
        status, target = request.path.split("/")[2:4]
        return answer(int(status), b"", f"Location: {urllib.parse.unquote(target)}")
    authorization = request.headers["Authorization"]
    if action == "login":
        return _log_in(request)
    if action == "oauth2_params":
        return _json({"success": True, "result": {"client_id": "from-server"}})
    if action == "get_temp_client_cert":
        issued = _issue(json.loads(request.body)["client_csr"])
        return _json({"success": bool(issued), "result": {"client_certificate": issued}})
    if action == "protected" and authorization != basic("bob", PASSWORD):
        return answer(401)
    if action == "no-certificates" and request.client:
        return answer(400)
    if action == "redirect":
        return answer(307, b"", f"Location: {query['to']}")
    seen = {"authorization": authorization, "client": request.client, "cookies": request.headers.get_all("Cookie")}
    return _misbehave(action, query) or _json(seen, "Set-Cookie: stray=1")


def _encrypt(token, request):
    return z.encrypt_aes_pkcs7(token, json.loads(request.body)["secret"])


def local_service(request):
    """The user of a login says what the answer is; for "file" and the like, the password is the file's path."""
    action, query = _route(request)
    if action == "localtoken":
        handle, path = tempfile.mkstemp()
        with os.fdopen(handle, "wb") as file:
            file.write(_encrypt(f"own:{path}".encode(), request))
        return _json({"Token_FilePath": path, "token": "ignored"})
    if action == "login":
        user, _, path = base64.b64decode(request.headers["Authorization"][6:]).decode().partition(":")
        if user in ("link", "binary"):
            with open(path + (".target" if user == "link" else ""), "wb") as file:
                file.write(_encrypt(b"token" if user == "link" else b"\x01\xff", request))
        if user in ("link", "binary", "file"):
            return _json({"token_filepath": path})
        token = base64.b64encode(_encrypt(f"token-of-{user}".encode(), request)).decode()
        return answer(200, b"<html>") if user == "html" else _json({"token": token, "groups": ["users", "é"]})
    if action == "text":
        return answer(200, b"[1]", "Content-Type: text/plain")
    return _misbehave(action, query) or _json({"authorization": request.headers["Authorization"]})


_cache = {}


def cache_service(request):
    """Keys that are statuses get that status. "expiring" is gone after its HEAD."""
    key = _route(request)[1]["key"]
    if key == "_#ZMC_COUNT_":
        return answer(200, _cache.get("count", str(len(_cache)).encode()))
    if key.isdigit():
        return answer(int(key), b"refused")
    if key == "expiring":
        return answer(200 if request.method == "HEAD" else 404)
    if request.method == "POST":
        _cache[key] = request.body
        return answer(200, b"stored")
    value = _cache.pop(key, None) if request.method == "DELETE" else _cache.get(key)
    return _misbehave(key, {}) or answer(404 if value is None else 200, value or b"")
