"""Real agents beside a peer that has the secret, answers every look-up first and then misbehaves."""

import os
import time

import pytest
from support.hostile_peer import HostilePeer
from support.lan import curl, direct_args
from support.stranger import Stranger

pytestmark = pytest.mark.linux_only("needs network namespaces")

# An address of the network that nobody holds.
SILENT = "10.77.0.250"


def timed_fetch(agent, file, options=""):
    """The seconds to the right file, and the steps."""
    start = time.monotonic()
    steps = agent.fetch(file, options)
    seconds = time.monotonic() - start
    print(f"{agent.ip} {file.name}: {seconds:.2f} s")
    return seconds, steps


# A drip would hold the download until the time-out without the least rate.
@pytest.mark.parametrize("behaviour", ["endless", "unbounded", "drip-head", "drip-head-fast", "drip-body", "drip-handshake"])
def test_a_peer_is_held_to_what_it_was_asked(lan, behaviour):
    hostile, agent = HostilePeer(lan, behaviour), lan.agent()
    files = [lan.publish(name) for name in "ab"]
    seconds, steps = timed_fetch(agent, files[0], "download_timeout=60")
    assert {"wgsAlternateGet", "wgsAlternateFailed", "wgsGet"} <= set(steps)
    # What the peer sent before it was cut off is in neither the file nor the cache's copy.
    assert agent.cached(files[0]).read_bytes() == files[0].content
    assert seconds < (20 if behaviour.startswith("drip") else 5)
    # Banned: its answers are no longer heard.
    assert "wgsAlternateGet" not in timed_fetch(agent, files[1])[1]
    assert hostile.asked_by() == [agent.ip] and len(hostile.looked_up_by()) == 2
    assert [lan.downloaders(file) for file in files] == [[agent.ip]] * 2


def test_a_peer_whose_bytes_are_wrong_is_banned(lan):
    hostile = HostilePeer(lan, "wrong")
    first, second = lan.agent(), lan.agent(BroadcastMaxResponses=2)
    files = [lan.publish(name) for name in "abc"]
    for file in files:
        timed_fetch(first, file)
    steps = [timed_fetch(second, file)[1] for file in files]
    # The first download of each agent takes the wrong bytes once; then the LAN serves it.
    assert "wgsAlternateReset" in steps[0] and second.cached(files[0]).read_bytes() == files[0].content
    assert all({"wgsAlternateSuccess"} <= set(each) and "wgsAlternateReset" not in each for each in steps[1:])
    assert hostile.asked_by() == [first.ip, second.ip]
    assert [lan.downloaders(file) for file in files] == [[first.ip, second.ip], [first.ip], [first.ip]]


def test_a_last_peer_that_stalls_is_banned_at_once(lan):
    hostile, agent = HostilePeer(lan, "honest"), lan.agent()
    files = [lan.publish(name) for name in "abc"]
    assert "wgsAlternateGet" in timed_fetch(agent, files[0])[1]
    hostile.behave("drip-head")
    seconds, steps = timed_fetch(agent, files[1])
    # Without a ban, broadcast would find it and wait as long again.
    assert "wgsAlternateLastPeer" not in steps and seconds < 16
    assert "wgsAlternateGet" not in timed_fetch(agent, files[2])[1]
    assert hostile.asked_by() == [agent.ip] * 2
    assert [lan.downloaders(file) for file in files] == [[hostile.ip], [agent.ip], [agent.ip]]


def test_a_banned_address_stays_out_when_another_machine_names_it(lan):
    hostile, agent = HostilePeer(lan, named=SILENT), lan.agent()
    files = [lan.publish(name) for name in "abc"]
    timings = [timed_fetch(agent, file) for file in files]
    assert "wgsAlternateGet" in timings[0][1]
    assert all("wgsAlternateGet" not in steps and seconds < 2.5 for seconds, steps in timings[1:])
    assert len(hostile.looked_up_by()) == 3 and hostile.asked_by() == []
    assert [lan.downloaders(file) for file in files] == [[agent.ip]] * 3


def test_answers_that_name_many_unreachable_addresses_cost_one_connection_time_out(lan):
    unreachable = [f"10.77.0.{200 + index}" for index in range(24)]
    hostile, agent = HostilePeer(lan, named=",".join(unreachable)), lan.agent(BroadcastMaxResponses=24)
    files = [lan.publish(name) for name in "abc"]
    # Each download tries ten of them, which are banned as they fail.
    timings = [timed_fetch(agent, file)[0] for file in files]
    assert max(timings) < 5
    assert len(hostile.looked_up_by()) == 3 and hostile.asked_by() == []
    assert [lan.downloaders(file) for file in files] == [[agent.ip]] * 3


def test_a_dripping_peer_holds_a_direct_download_seconds(lan):
    hostile, agent, file = HostilePeer(lan, "drip-body"), lan.agent(), lan.publish("a")
    direct = direct_args(agent, file)
    start = time.monotonic()
    # Its first bytes were wrong, so the reader who had them ends, and the peer is banned.
    assert curl(agent.machine, direct, "-m", "40")[0] == 18
    seconds = time.monotonic() - start
    print(f"direct reader ended after {seconds:.2f} s")
    assert seconds < 20
    assert curl(agent.machine, direct) == (0, 200, file.content)
    assert hostile.asked_by() == [agent.ip, agent.ip]  # HEAD, then GET
    assert lan.downloaders(file) == [agent.ip, agent.ip]



@pytest.mark.parametrize("behaviour", ["drip-head", "drip-head-fast"])
def test_a_peer_that_drips_its_head_holds_a_direct_download_seconds(lan, behaviour):
    hostile, agent, file = HostilePeer(lan, behaviour), lan.agent(), lan.publish("a")
    direct = direct_args(agent, file)
    start = time.monotonic()
    # The first reader waits as long as for a download that has stalled; the agent turns to the origin.
    print("first reader:", curl(agent.machine, direct, "-m", "40")[:2])
    assert curl(agent.machine, direct, "-m", "40") == (0, 200, file.content)
    seconds = time.monotonic() - start
    print(f"second reader served after {seconds:.2f} s")
    assert seconds < 30
    assert hostile.asked_by() == [agent.ip]  # HEAD alone
    assert lan.downloaders(file) == [agent.ip]


# A local reader gives up on a file that has not grown for 10 s, so the peer must be left before that.
@pytest.mark.parametrize("behaviour", ["drip-head", "silent", "drip-handshake"])
def test_a_stalling_peer_is_banned_on_the_direct_path(lan, behaviour):
    hostile, agent = HostilePeer(lan, behaviour), lan.agent()
    files = [lan.publish(name) for name in "abc"]
    timings = []
    for file in files:
        start = time.monotonic()
        assert curl(agent.machine, direct_args(agent, file), "-m", "60") == (0, 200, file.content)
        timings.append(time.monotonic() - start)
    print(behaviour, "direct readers served after", " ".join(f"{seconds:.2f}" for seconds in timings), "s")
    assert timings[0] < 9 and max(timings[1:]) < 2
    assert hostile.asked_by() == [agent.ip]
    assert [lan.downloaders(file) for file in files] == [[agent.ip]] * 3


def test_a_forged_frame_does_not_ban_an_agent_that_has_shown_the_secret(lan):
    holder, asker = lan.agent(), lan.agent()
    files = [lan.publish(name) for name in "ab"]
    for file in files:
        holder.fetch(file)
    asker.fetch(files[0])
    Stranger(lan).forge(asker.ip, 20, source=holder.ip)
    asker.fetch(files[1])
    assert [lan.downloaders(file) for file in files] == [[holder.ip]] * 2


def test_a_flood_of_forged_frames_costs_an_agent_little_memory(lan, monkeypatch):
    # The address sanitizer holds freed memory back for a while, which the agent itself does not keep.
    monkeypatch.setenv("ASAN_OPTIONS", os.environ.get("ASAN_OPTIONS", "") + ":quarantine_size_mb=0")
    holder, agent, file = lan.agent(), lan.agent(), lan.publish("a")
    holder.fetch(file)
    before = agent.resident_bytes()
    Stranger(lan).forge_until_taken(agent, 300_000)
    grown = agent.resident_bytes() - before
    print(f"300,000 frames from random sources: {grown / 2**20:+.1f} MiB")
    assert grown < 8 << 20
    # None of them named the holder, which still serves.
    agent.fetch(file)
    assert lan.downloaders(file) == [holder.ip]


def test_an_idle_flood_keeps_out_no_peer_with_a_request(lan):
    holder, asker = lan.agent(), lan.agent()
    files = [lan.publish(name) for name in "ab"]
    for file in files:
        holder.fetch(file)
    Stranger(lan).flood(holder.ip, 600)
    seconds = [timed_fetch(asker, file)[0] for file in files]
    assert max(seconds) < 5
    assert [lan.downloaders(file) for file in files] == [[holder.ip]] * 2
