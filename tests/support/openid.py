"""npm's oidc-provider, and a stand-in for the user's browser. As a program, this file is that browser."""

import contextlib
import html
import http.cookiejar
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import urllib.parse
import urllib.request

PACKAGE = "oidc-provider@8.8.1"
CLIENT = {"client_id": "console", "client_secret": "s3cr&t +="}

PROGRAM = """
import http from "node:http";
import Provider from "oidc-provider";
const [client_id, client_secret, redirect] = process.argv.slice(1);
const server = http.createServer().listen(0, "127.0.0.1", () => {
  const issuer = `http://127.0.0.1:${server.address().port}`;
  const client = { client_id, client_secret, redirect_uris: [redirect] };
  client.token_endpoint_auth_method = "client_secret_post";
  server.on("request", new Provider(issuer, { clients: [client], pkce: { required: () => false } }).callback());
  console.log(issuer);
});
console.info = () => {};
process.stdin.on("end", () => process.exit()).resume();
"""


def _installed():
    """The folder that holds the package, which is fetched into the user's cache the first time."""
    cache = pathlib.Path(os.environ.get("XDG_CACHE_HOME") or pathlib.Path.home() / ".cache", "zorvlicences")
    folder = cache / PACKAGE
    if not folder.exists():
        cache.mkdir(parents=True, exist_ok=True)
        with tempfile.TemporaryDirectory(dir=cache) as scratch:
            options = ["--no-save", "--no-package-lock", "--ignore-scripts", "--no-audit", "--no-fund"]
            subprocess.run(["npm", "install", "--prefix", f"{scratch}/new", *options, PACKAGE], check=True)
            with contextlib.suppress(OSError):  # another test was faster
                os.rename(f"{scratch}/new", folder)
    return folder


@contextlib.contextmanager
def provider(redirect_uri):
    """Gives the issuer's URL. It knows CLIENT, and takes every login."""
    command = ["node", "--input-type=module", "-e", PROGRAM, *CLIENT.values(), redirect_uri]
    with subprocess.Popen(command, cwd=_installed(), stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True) as node:
        issuer = node.stdout.readline().strip()
        assert issuer.startswith("http"), "the provider does not start"
        yield issuer


def install_browser(folder, redirect_query=""):
    """Gives a PATH on which xdg-open is the browser; it writes each URL into FOLDER/opened.

    With a query it needs no provider: it goes straight to the redirect URI, with "{state}" filled in.
    """
    program = folder / "xdg-open"
    program.write_text(
        f'#!/bin/sh\necho "$1" >>"{folder}/opened"\nexec /usr/bin/python3.11 -I "{__file__}" "$1" "{redirect_query}"\n'
    )
    program.chmod(0o755)
    return f"{folder}:{os.environ['PATH']}"


def browse(url, redirect_query=""):
    browser = urllib.request.build_opener(
        urllib.request.ProxyHandler({}), urllib.request.HTTPCookieProcessor(http.cookiejar.CookieJar())
    )
    if redirect_query:
        asked = dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(url).query))
        browser.open(f"{asked['redirect_uri']}?{redirect_query.format(**asked)}")
        return
    page = browser.open(url)
    for form in b"prompt=login&login=alice&password=x", b"prompt=consent":
        action = html.unescape(re.search('action="(.*?)"', page.read().decode())[1])
        page = browser.open(urllib.parse.urljoin(page.url, action), form)


if __name__ == "__main__":
    browse(*sys.argv[1:])
