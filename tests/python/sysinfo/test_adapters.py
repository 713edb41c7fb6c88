import json
import subprocess
import sys

import pytest
from support import run_program, wine

pytestmark = pytest.mark.linux_only("makes its own network")

NETWORK = """set -e; PATH=$PATH:/usr/sbin
    ip link set lo up
    ip link add name lan address 02:00:00:00:0A:01 mtu 1400 type veth peer name wan address 02:00:00:00:0A:02
    ip link add name idle type veth peer name idle-peer
    ip address add 10.1.2.3/16 dev lan
    ip address add 172.32.0.1/30 dev lan
    ip address add 192.168.7.9/24 dev wan valid_lft 900 preferred_lft 900
    ip link set lan up; ip link set wan up
    ip route add default via 192.168.7.1
    while ip link show up | grep -qE 'NO-CARRIER|(lan|wan).*UNKNOWN'; do sleep 0.05; done
    exec "$@" """
IN_NETWORK = ["unshare", "--map-root-user", "--net", "sh", "-c", NETWORK, "-"]
QUESTIONS = """
import json, zorvlicences as z
print(json.dumps({
    "up": z.get_mac_addresses(),
    "all": len(z.get_mac_addresses(up_and_down=True)),
    "main": z.get_main_mac_address()["ip"],
    "named": [bool(z.get_main_mac_address(*given)) for given in (["LAN"], ["idle"], ["idle", 0, True], ["none"])],
    "kinds": [sorted(z.get_ip_addresses(kind)) for kind in range(8)],
    "local": [z.get_local_ip_address(host) for host in ("10.1.9.9", "203.0.113.1", "localhost", "", "2001:db8::1")],
}))
"""


@pytest.mark.parametrize("system", ["linux", pytest.param("windows", marks=pytest.mark.drives_wine)])
def test_adapters_and_addresses(system):
    if system == "linux":
        found = json.loads(run_program(*IN_NETWORK, sys.executable, "-c", QUESTIONS))
    else:
        found = json.loads(wine.run_python(QUESTIONS, under=IN_NETWORK).stdout)
    lan, wan = sorted(found["up"], key=lambda adapter: adapter["address"])
    assert list(lan) == sorted(lan) and len(lan) == 15
    wanted = {"address": "02:00:00:00:0a:01", "ip": "10.1.2.3", "netmask": "255.255.0.0", "broadcast": "10.1.255.255"}
    assert lan == {**lan, **wanted, "friendly_name": "lan", "gateway": "", "mtu": 1400, "kind": 1}
    assert (wan["gateway"], found["main"]) == ("192.168.7.1", "192.168.7.9")
    assert found["all"] >= 4 and found["named"] == [True, False, True, False]
    assert found["local"] == ["10.1.2.3", "192.168.7.9", "127.0.0.1", "", ""]
    every = fixed, public, leased = ["10.1.2.3", "172.32.0.1", "192.168.7.9"]
    assert found["kinds"][:5] == [every, every, [], [public], [fixed, leased]]
    if system == "linux":  # Wine knows neither leases nor speeds
        assert found["kinds"][5:] == [[leased], [], [leased]] and (lan["name"], lan["speed"]) == ("lan", 10000)


def test_the_list_is_kept_until_it_is_flushed():
    code = """
import subprocess, zorvlicences as z
def mtu(flush): return z.get_main_mac_address("lan", flush_cache=flush)["mtu"]
before = mtu(True)
subprocess.run("ip link set lan mtu 1300".split())
assert (before, mtu(False), mtu(True)) == (1400, 1400, 1300)
"""
    subprocess.run([*IN_NETWORK, sys.executable, "-c", code], check=True)
