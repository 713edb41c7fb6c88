import re
import time

import zorvlicences as z
from support import raises


def test_random_texts():
    for password in (z.random_password(5) for _ in range(200)):
        assert len(password) == 5 and all(re.search(kind, password) for kind in ["[a-z]", "[A-Z]", "[^a-zA-Z0-9]"])
    assert re.fullmatch("[A-Z0-9_]{64}", z.random_ident()) and len(set(z.random_ident(5000))) == 37
    assert z.random_ident(0) == z.random_password(-1) == ""


def test_monotonic_identifiers_never_repeat():
    before = z.get_monotonic_stats()["ComputedCount"]
    identifiers = [z.make_monotonic_id(7) for _ in range(70_000)]
    assert identifiers == sorted(set(identifiers))
    assert {identifier >> 15 & 0xFFFF for identifier in identifiers} == {7}

    identifier, stats = z.make_monotonic_id(), z.get_monotonic_stats()
    assert abs((identifier >> 31) - time.time()) < 60
    assert stats == {"Identifier": 100, "ComputedCount": before + 1, "Collisions": 0, "LastUnixCreateTime": identifier >> 31}


def test_an_application_beyond_16_bits_is_refused():
    before = z.get_monotonic_stats()["ComputedCount"]
    for appid in -1, 65536, 65636, 2**31 - 1:
        with raises("appid must lie between 0 and 65535", ValueError):
            z.make_monotonic_id(appid)
    assert z.get_monotonic_stats()["ComputedCount"] == before
    assert z.make_monotonic_id(65535) >> 15 & 0xFFFF == 65535 and z.make_monotonic_id(0) >> 15 & 0xFFFF == 0
