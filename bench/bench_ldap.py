import functools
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

        # Our client dereferences aliases unless told otherwise, and the peers only when told to: each pair of
        # rows has all ask the same.
        def ours(aliases=pyldap.lsaAlways):
            client = pyldap.PyLdapClient(ldap_server_name=url)
            client.search_aliases = aliases
            assert client.bind() and len(client.search_all(BASE, FILTER)) == PEOPLE

        def python_ldap(deref=ldap.DEREF_ALWAYS):
            connection, entries = ldap.initialize(url), []
            connection.set_option(ldap.OPT_DEREF, deref)
            page = ldap.controls.SimplePagedResultsControl(size=1000, cookie=b"")
            while not entries or page.cookie:
                request = connection.search_ext(BASE, ldap.SCOPE_SUBTREE, FILTER, serverctrls=[page])
                _, found, _, controls = connection.result3(request)
                entries += found
                page.cookie = controls[0].cookie
            assert len(entries) == PEOPLE

        def ldapsearch(deref="always"):
            command = ["ldapsearch", "-x", "-a", deref, "-H", url, "-E", "pr=1000/noprompt", "-b", BASE, FILTER]
            subprocess.run(command, stdout=subprocess.DEVNULL, check=True)

        what = f"`search_all` of {PEOPLE:,} entries"
        compare(what, ours, {"python-ldap": python_ldap}, at_most=1, rounds=9)
        compare(what, ours, {"ldapsearch": ldapsearch})
        what += ", aliases left alone"
        never = functools.partial(ours, pyldap.lsaNeverDeref)
        compare(what, never, {"python-ldap": functools.partial(python_ldap, ldap.DEREF_NEVER)}, at_most=1, rounds=9)
        compare(what, never, {"ldapsearch": functools.partial(ldapsearch, "never")})
