import pytest
from support import wine
from support.hostile_peer import HostilePeer
from support.lan import Lan

pytestmark = pytest.mark.drives_wine


def test_the_windows_agent_and_the_linux_agent_serve_each_other(tmp_path):
    with Lan(tmp_path) as lan:
        linux, windows = lan.agent(), lan.agent(wine)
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


@pytest.mark.parametrize("behaviour", ["endless", "wrong"])
def test_the_windows_agent_bans_a_peer_that_sends_what_was_not_asked(tmp_path, behaviour):
    with Lan(tmp_path) as lan:
        hostile, windows = HostilePeer(lan, behaviour), lan.agent(wine)
        files = [lan.publish(name) for name in "ab"]
        steps = [windows.fetch(file, "download_timeout=60") for file in files]
        assert {"wgsAlternateGet", "wgsGet"} <= set(steps[0]) and "wgsAlternateGet" not in steps[1]
        assert hostile.asked_by() == [windows.ip]
        assert [lan.downloaders(file) for file in files] == [[windows.ip]] * 2
