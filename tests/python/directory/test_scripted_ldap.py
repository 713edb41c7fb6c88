"""What no real server here does: ranges, and answers that are wrong."""

import ast
import errno
import socket

import pytest
from support import raises, run_python
from support.ldap_script import ber, done, entry, result, scripted
from zorvlicences import pyldap

DN = "CN=g,DC=x"
RANGES = [pyldap.roAutoRange, pyldap.roObjectNameAtRoot, pyldap.roNoSddlDomainRid]
FIRST_PART = [entry(DN, {"member": [], "member;range=0-1": ["a", "b"]}), done()]


def connect(server, **settings):
    settings = pyldap.PyLdapClientSettings("127.0.0.1", str(server.port), timeout=60_000, **settings)
    client = pyldap.PyLdapClient(settings)
    assert client.connect()
    return client


def part(span, *values):
    return [entry(DN, {f"member;range={span}": values}), done()]


READERS = {
    "all": lambda client: client.search_all(DN, "", options=RANGES)[DN]["member"],
    "object": lambda client: client.search_object(DN, "", "member").values,
    "group": lambda client: client.get_group_info("g", "", DN, True)[1].member,
}


@pytest.mark.parametrize("reader", READERS)
def test_ranges_are_completed(reader):
    with scripted(FIRST_PART, part("2-3", "c", "d"), part("4-*", "e")) as server:
        assert READERS[reader](connect(server)) == list("abcde")
    assert b"member;range=2-3" in server.requests[1] and b"member;range=4-5" in server.requests[2]


def test_a_cut_list_is_no_success():
    answers = [[done(51)], part("2-3"), part("0-1", "a", "b")]
    with scripted(*(a for answer in answers for a in [FIRST_PART, answer] * 3)) as server:
        client = connect(server)
        for _ in answers:
            assert client.search_all(DN, "", options=RANGES) == [] and client.result_code() != 0
            assert client.search_object(DN, "", "member").values == []
            assert client.get_group_info("g", "", DN, True) == (False, None)


def test_a_failed_page_fails_the_list():
    page = [entry(DN, {"sAMAccountName": ["u"]}), done(cookie=b"\0\xff")]
    with scripted(page, [done(51)], page, [done()]) as server:
        client = connect(server)
        assert (client.get_users(base_dn=DN), client.result_code()) == ([], 51)
        assert (client.get_groups(base_dn=DN), client.result_code()) == ([], -1)
    assert b"\x04\x02\0\xff" in server.requests[1]


def test_wrong_answers():
    cases = [
        (b"HTTP/1.1 400", "Malformed response: missing ASN.1 SEQ"),
        (b"\x30\x85\0\0\0\0\1x", "Malformed response: missing ASN.1 SEQ"),
        (ber(0x30, ber(2, b"\x09"), done()), "Unexpected SEQ=9 expected=1"),
        ([b"\x64\x84\xff\xff\xff\xff"], "Malformed response: an ASN.1 element is cut short"),
        ([ber(0x64, ber(4, DN), ber(0x31))], "Malformed response: ASN.1 tag 31 in place of 30"),
        ([result(0x61)], "Malformed response: unexpected operation 61"),
    ]
    with scripted(*(answer for answer, _ in cases), [done()], b"\x30\x84\xff\xff\xff\xffabc") as server:
        for _, message in cases:
            client = connect(server)
            assert (client.search(DN, False, "", []), client.result_code(), client.result_string()) == (False, -1, message)
        assert not connect(server).bind()
        with raises("Exception occured: TLdapCheckMember.ReceivePacket: error #0 nrClosed from 127.0.0.1:"):
            connect(server).delete(DN)


def test_a_silent_server_is_reported_with_the_systems_error_number():
    with socket.create_server(("127.0.0.1", 0)) as server:
        client = pyldap.PyLdapClient(pyldap.PyLdapClientSettings("127.0.0.1", str(server.getsockname()[1]), timeout=1000))
        with raises(f"Exception occured: TLdapCheckMember.ReceivePacket: error #{errno.ETIMEDOUT} nrTimeout from"):
            client.bind()


def test_refusals_are_explained():
    message = "80090308: LdapErr: DSID-0C09042A, comment: AcceptSecurityContext error, data 52e, v3839"
    with scripted([result(0x61, 49, message)], [result(0x6B, 10, "", ber(0xA3, ber(4, "ldap://b")))]) as server:
        client = connect(server)
        assert not client.bind()
        assert client.result_string() == f"invalidCredentials (#49) 1326 ERROR_LOGON_FAILURE [{message}]"
        assert not client.delete(DN) and client.referals() == ["ldap://b"]


def test_a_refused_search_denies_nobody_for_long():
    user = entry("CN=u,DC=x", {"distinguishedName": ["CN=u,DC=x"], "primaryGroupID": ["513"]})
    group = entry(DN, {"sAMAccountName": ["g"]})
    with scripted([result(0x61)], [done()], [done(51)], [user, done()], [group, done()], [done()]) as server:
        client = connect(server)
        assert client.bind()
        for name, groups in ("u", []), ("u", ["g"]), ("u", ["g"]), ("nobody", []), ("nobody", []):
            assert client.get_authorized_user_groups(name, ["g"], None, "DC=x", "DC=x") == groups
    assert len(server.requests) == 6


def test_a_short_list_of_groups_is_not_kept():
    sid = bytes([1, 5, 0, 0, 0, 0, 0, 5]) + b"".join(n.to_bytes(4, "little") for n in (21, 1, 2, 3, 513))
    primary = entry("CN=g,DC=x", {"objectSid": [sid]})
    user = entry("CN=u,DC=x", {"distinguishedName": ["CN=u,DC=x"], "primaryGroupID": ["513"]})
    member = entry("CN=h,DC=x", {"sAMAccountName": ["h"]})
    for refusal in 51, 3:
        answers = [result(0x61)], [primary, done()], [done()], [user, done()], [done(refusal)], [user, done()]
        with scripted(*answers, [member, done()]) as server:
            client = connect(server)
            assert client.bind()
            for groups in ["g"], ["h", "g"], ["h", "g"]:
                assert client.get_authorized_user_groups("u", ["g", "h"], None, "DC=x", "DC=x") == groups
        assert len(server.requests) == 7


@pytest.mark.parametrize("refusals", [1, 2])
def test_a_refused_look_up_of_an_allowed_group_is_asked_again(refusals):
    sid = bytes([1, 5, 0, 0, 0, 0, 0, 5]) + b"".join(n.to_bytes(4, "little") for n in (21, 1, 2, 3, 513))
    primary = entry(DN, {"objectSid": [sid]})
    user = entry("CN=u,DC=x", {"distinguishedName": ["CN=u,DC=x"], "primaryGroupID": ["513"]})
    # Each call before the answer finds the user and no membership, and keeps nothing.
    refused = [[done(51)], [user, done()], [done()]] * (refusals - 1)
    answers = [result(0x61)], [done(51)], *refused, [primary, done()], [user, done()], [done()]
    with scripted(*answers) as server:
        client = connect(server)
        assert client.bind()
        for groups in [[]] * (refusals - 1) + [["g"], ["g"]]:
            assert client.get_authorized_user_groups("u", ["g"], None, "DC=x", "DC=x") == groups
    assert len(server.requests) == len(answers)


# Runs in an interpreter of its own, which a search without end would hold for ever.
ENDLESS_CALL = """
    import sys
    from zorvlicences import pyldap

    def peak_memory():
        if sys.platform != "win32":
            import resource
            return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss << 10
        import ctypes
        from ctypes import wintypes

        class Counters(ctypes.Structure):
            _fields_ = [("cb", wintypes.DWORD), ("faults", wintypes.DWORD), ("peak", ctypes.c_size_t)]
            _fields_ += [("others", ctypes.c_size_t * 7)]

        counters = Counters(ctypes.sizeof(Counters))
        kernel = ctypes.windll.kernel32
        assert kernel.K32GetProcessMemoryInfo(kernel.GetCurrentProcess(), ctypes.byref(counters), counters.cb)
        return counters.peak

    client = pyldap.PyLdapClient(pyldap.PyLdapClientSettings("127.0.0.1", sys.argv[1], timeout=60_000))
    assert client.connect()
    answer = eval(sys.argv[2])
    print(repr((answer, client.result_code(), client.result_string(), peak_memory())))
"""


def endlessly(call, *answers, endless):
    """The call's answer, result code and text, and the most memory that its process held."""
    with scripted(*answers, endless=endless) as server:
        output = run_python(ENDLESS_CALL, server.port, call, timeout=600).stdout
    return (*ast.literal_eval(output), len(server.requests))


HELD_TOO_MUCH = "Search: the answer would hold more than 256 MB in memory"
NEXT = "done(cookie=str(n).encode())"
# Large in the value that a listing keeps, so that the listings reach the bound as soon as the others.
ENTRY = "entry(f'CN=u{n}.{i},DC=x', {'sAMAccountName': [f'u{n}.{i}' + 'x' * 10_000]})"
SEARCH_ALL = "client.search_all('DC=x', '', options=[pyldap.roNoSddlDomainRid]{})"


@pytest.mark.parametrize("call", [SEARCH_ALL.format(""), "client.get_users(base_dn='DC=x')"])
def test_endless_full_pages_end(call):
    pages = f"[*({ENTRY} for i in range(100)), done(cookie=str(n).encode())]"
    answer, code, message, peak, _ = endlessly(call, endless=pages)
    assert (answer, code, message) == ([], -1, HELD_TOO_MUCH)
    assert 0 < peak < 1 << 30


# Pages without an entry, or with one only after every 999 empty ones; for a listing, entries without its value.
@pytest.mark.parametrize(
    "call, pages, requests",
    [
        (SEARCH_ALL.format(", max_count=10"), "[done(cookie=str(n).encode())]", 1000),
        ("client.get_groups(base_dn='DC=x')", "[done(cookie=str(n).encode())]", 1000),
        (SEARCH_ALL.format(", max_count=10"), f"[*[entry(f'CN=e{{n}},DC=x', {{}})][: n % 1000 == 999], {NEXT}]", 1001),
        ("client.get_users(base_dn='DC=x')", f"[entry(f'CN=e{{n}},DC=x', {{'cn': ['x']}}), {NEXT}]", 1000),
    ],
)
def test_pages_that_bring_nothing_new_end(call, pages, requests):
    answer, code, message, _, asked = endlessly(call, endless=pages)
    assert (answer, code, message, asked) == ([], -1, "Search: 1000 pages of the answer brought nothing new", requests)


# About a million accounts, each counted at 255 bytes when its whole entry is held.
ACCOUNT = "entry(f'CN=u{n}.{i},OU=People,DC=corp,DC=example', {'sAMAccountName': [f'u{n}.{i}']})"


@pytest.mark.parametrize("call", ["client.get_users(base_dn='DC=x')", "client.get_groups(base_dn='DC=x')"])
def test_a_listing_holds_what_it_keeps_and_the_page_in_hand(call):
    pages = f"[*({ACCOUNT} for i in range(1000)), done(cookie=str(n).encode() if n < 1099 else b'')]"
    answer, code, _, peak, asked = endlessly(f"(len(names := {call}), names[-1])", endless=pages)
    assert (answer, code, asked) == ((1_100_000, "u1099.999"), 0, 1100)
    assert 0 < peak < 1 << 30


def test_an_endless_answer_ends():
    entries = f"({ENTRY} for i in itertools.count())"
    answer, code, message, peak, _ = endlessly("client.search('DC=x', False, '', [])", endless=entries)
    assert (answer, code, message) == (False, -1, HELD_TOO_MUCH)
    assert 0 < peak < 1 << 30


RANGED_CALLS = {
    "search_all": f"client.search_all('{DN}', '', options={[int(option) for option in RANGES]})",
    "search_object": f"client.search_object('{DN}', '', 'member').values",
    "get_group_info": f"client.get_group_info('g', '', '{DN}', True)",
}


# Each reader with rounds of one value; the rounds of large values count toward the search's memory.
@pytest.mark.parametrize(
    ("call", "value", "message"),
    [(call, "'v'", "Search: the values of member go on after 10000 rounds") for call in RANGED_CALLS]
    + [("search_all", "'x' * 2**20", HELD_TOO_MUCH)],
)
def test_endless_ranges_end(call, value, message):
    first = [entry(DN, {"member": [], "member;range=0-0": ["v"]}), done()]
    rounds = f"[entry('{DN}', {{f'member;range={{n}}-{{n}}': [{value}]}}), done()]"
    answer, code, text, _, _ = endlessly(RANGED_CALLS[call], first, endless=rounds)
    assert (answer, code, text) == ({"get_group_info": (False, None)}.get(call, []), -1, message)


# A backslash that another escapes is no start of a hexadecimal pair, but one escaped as a pair is.
ESCAPED = [r"CN=a\\2a,DC=corp", r"CN=SQL\\DB01,OU=Hosts,DC=corp", r"CN=b\\\2a\5c2a,DC=corp"]
TREES = {
    pyldap.roCanonicalNameAtRoot: {r"corp/a\\\\2a": {}, r"corp/Hosts/SQL\\\\DB01": {}, r"corp/b\\\\*\\2a": {}},
    pyldap.roObjectNameWithoutDCAtRoot: {r"a\\\\2a": {}, r"Hosts/SQL\\\\DB01": {}, r"b\\\\*\\2a": {}},
    pyldap.roObjectNameAtRoot: {name: {} for name in ESCAPED},
    pyldap.roNoDCAtRoot: {r"a\\2a": {}, "Hosts": {r"SQL\\DB01": {}}, r"b\\*\2a": {}},
    pyldap.roCommonNameAtRoot: {r"a\\2a": {}, r"SQL\\DB01": {}, r"b\\*\2a": {}},
}


def test_escaped_backslashes_stay_in_names():
    found = [entry(name, {}) for name in ESCAPED] + [done()]
    user = entry(ESCAPED[1], {"distinguishedName": [ESCAPED[1]]})
    with scripted(*[found] * (len(TREES) + 1), [user, done()], [done()]) as server:
        client = connect(server)
        for option, tree in TREES.items():
            assert client.search_all("DC=corp", "", [], "", options=[option, pyldap.roNoSddlDomainRid]) == tree
        options = [pyldap.roObjectNameAtRoot, pyldap.roWithCanonicalName, pyldap.roNoObjectName, pyldap.roNoSddlDomainRid]
        named = client.search_all("DC=corp", "", [], "*", options=options)
        assert [fields["canonicalName"] for fields in named.values()] == list(TREES[pyldap.roCanonicalNameAtRoot])
        assert client.get_user_info("sql", base_dn="DC=corp").ldap_object.canonical_name == r"corp/Hosts/SQL\\\\DB01"
        # Filters decode every pair, as they always have.
        assert client.search("DC=corp", False, r"(cn=a\\2a)", [])
    assert b"\x04\x03a\\*" in server.requests[-1]
    assert [pyldap.parse_dn(name)[0] for name in ESCAPED] == [("CN", r"a\2a"), ("CN", r"SQL\DB01"), ("CN", "b\\*\\2a")]


@pytest.mark.linux_only("Windows has no variable that moves the log folder")
def test_the_log_tells_what_was_compared_and_completed(tmp_path):
    answers = [result(0x6F, code) for code in (6, 5, 32)]
    with scripted(*([answer] for answer in answers), [FIRST_PART[0], done()], part("2-*", "c")) as server:
        code = f"""
            from zorvlicences import pyldap
            client = pyldap.PyLdapClient(pyldap.PyLdapClientSettings("127.0.0.1", "{server.port}"))
            assert client.connect()
            print([client.compare("{DN}", "cn", value) for value in "abc"])
            print(client.search_all("{DN}", "", options={RANGES})["{DN}"]["member"])
        """
        output = run_python(code, "--loglevel=debug", env={"XDG_STATE_HOME": str(tmp_path)}).stdout
    assert output.splitlines() == ["[True, False, False]", "['a', 'b', 'c']"]
    lines = [line.split(maxsplit=3)[2:] for log in tmp_path.glob("*.log") for line in log.read_text().splitlines()]
    assert [[level, text.rstrip()] for level, text in lines if text.startswith(("Compare", "SearchMissing"))] == [
        ["trace", 'Compare("CN=g,DC=x",cn,a)=true 6'],
        ["trace", 'Compare("CN=g,DC=x",cn,b)=false 5'],
        ["ERROR", 'Compare("CN=g,DC=x",cn,c)=false 32 noSuchObject (#32)'],
        ["trace", "SearchMissingAttributes: member"],
    ]


def test_a_digest_server_must_prove_itself():
    challenge, proof = ber(0x87, 'nonce="n",realm="r"'), ber(0x87, "rspauth=00")
    with scripted([result(0x61, 14, "", challenge)], [result(0x61, 0, "", proof)]) as server:
        client = connect(server, username="u", password="p")
        assert not client.bind_sasl_digest() and "rspauth" in client.result_string()


def test_a_lost_connection_is_restored_with_its_bind_or_not_at_all():
    with scripted([result(0x61)], b"", [result(0x61, 49)], [result(0x61)], [result(0x6B)]) as server:
        client = connect(server, username="u", password="p", allow_unsafe_password_bin=True)
        assert client.bind()
        with raises("Exception occured: TLdapCheckMember.ReceivePacket"):
            client.delete(DN)
        assert (client.delete(DN), client.result_code(), client.connected()) == (False, 49, False)
        assert client.delete(DN) and client.bound()
    assert [request[3] for request in server.requests] == [0x60, 0x4A, 0x60, 0x60, 0x4A]
