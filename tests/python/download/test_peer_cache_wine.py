import pytest
from support import wine
from support.hostile_peer import HostilePeer
from support.lan import Lan, curl, direct_args, wait_until
from support.stranger import Stranger

pytestmark = pytest.mark.drives_wine


def test_the_windows_agent_and_the_linux_agent_serve_each_other(tmp_path):
    with Lan(tmp_path) as lan:
        linux, windows = lan.agent(), lan.agent(wine)
        # Each thread names itself once it runs, which on a busy machine may come after the start.
        wait_until(lambda: windows.thread_names().count("PeerCache") >= 2)
        names = windows.thread_names()
        assert names.count("PeerCache") == 2 and "udp-PeerCache" in names
        for name, giver, taker, options in [
            ("a", linux, windows, ""),
            ("b", windows, linux, ""),
            ("c", linux, windows, "try_local_peercache=True"),
        ]:
            file = lan.publish(name)
            giver.fetch(file)
            taker.fetch(file, options)
            assert lan.downloaders(file) == [giver.ip] and taker.cached(file).exists()
        windows.process.stdin.close()
        assert windows.process.wait(60) == 0


@pytest.mark.parametrize("behaviour", ["endless", "wrong", "drip-handshake"])
def test_the_windows_agent_bans_a_peer_that_sends_what_was_not_asked(tmp_path, behaviour):
    with Lan(tmp_path) as lan:
        hostile, windows = HostilePeer(lan, behaviour), lan.agent(wine)
        files = [lan.publish(name) for name in "ab"]
        steps = [windows.fetch(file, "download_timeout=60") for file in files]
        assert {"wgsAlternateGet", "wgsGet"} <= set(steps[0]) and "wgsAlternateGet" not in steps[1]
        assert hostile.asked_by() == [windows.ip]
        assert [lan.downloaders(file) for file in files] == [[windows.ip]] * 2


def test_the_windows_agent_leaves_a_stalling_peer_before_its_direct_reader_gives_up(tmp_path):
    with Lan(tmp_path) as lan:
        hostile, windows = HostilePeer(lan, "silent"), lan.agent(wine)
        files = [lan.publish(name) for name in "ab"]
        for file in files:
            assert curl(windows.machine, direct_args(windows, file), "-m", "60") == (0, 200, file.content)
        assert hostile.asked_by() == [windows.ip]
        assert [lan.downloaders(file) for file in files] == [[windows.ip]] * 2


def test_the_windows_agent_keeps_serving_beside_a_host_without_the_secret(tmp_path):
    with Lan(tmp_path) as lan:
        linux, windows, stranger = lan.agent(), lan.agent(wine), Stranger(lan)
        files = [lan.publish(name) for name in "abc"]
        for file in files[:2]:
            linux.fetch(file)
        windows.fetch(files[0])
        stranger.forge(windows.ip, 20, source=linux.ip)
        before = windows.resident_bytes()
        stranger.forge_until_taken(windows, 300_000)
        grown = windows.resident_bytes() - before
        print(f"300,000 frames from random sources: {grown / 2**20:+.1f} MiB")
        assert grown < 8 << 20
        windows.fetch(files[1])
        windows.fetch(files[2])
        stranger.flood(windows.ip, 600)
        linux.fetch(files[2])
        assert [lan.downloaders(file) for file in files] == [[linux.ip], [linux.ip], [windows.ip]]
