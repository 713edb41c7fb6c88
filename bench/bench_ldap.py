import subprocess

import ldap
from harness import compare
from support.directories import BASE, slapd
from zorvlicences import pyldap

PEOPLE = 20_000
FILTER = "(cn=user*)"


def main():
    with slapd(PEOPLE) as server:
        url = f"ldap://127.0.0.1:{server.port}"

        def ours():
            client = pyldap.PyLdapClient(ldap_server_name=url)
            assert client.bind() and len(client.search_all(BASE, FILTER)) == PEOPLE

        # Our client dereferences aliases unless told otherwise; the peers are told to, so that all ask the same.
        def python_ldap():
            connection, entries = ldap.initialize(url), []
            connection.set_option(ldap.OPT_DEREF, ldap.DEREF_ALWAYS)
            page = ldap.controls.SimplePagedResultsControl(size=1000, cookie=b"")
            while not entries or page.cookie:
                request = connection.search_ext(BASE, ldap.SCOPE_SUBTREE, FILTER, serverctrls=[page])
                _, found, _, controls = connection.result3(request)
                entries += found
                page.cookie = controls[0].cookie
            assert len(entries) == PEOPLE

        def ldapsearch():
            command = ["ldapsearch", "-x", "-a", "always", "-H", url, "-E", "pr=1000/noprompt", "-b", BASE, FILTER]
            subprocess.run(command, stdout=subprocess.DEVNULL, check=True)

        what = f"`search_all` of {PEOPLE:,} entries"
        compare(what, ours, {"python-ldap": python_ldap}, at_most=1, rounds=9)
        compare(what, ours, {"ldapsearch": ldapsearch})
