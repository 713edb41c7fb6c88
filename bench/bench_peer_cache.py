"""The peer cache, in network namespaces of its own."""

import pathlib
import subprocess
import tempfile
import time

import harness
from support.lan import Lan


def read(machine, readers, *arguments):
    command = [*machine.enter, "curl", "-sf", "--noproxy", "*", "-o", "/dev/null", *arguments]
    for reader in [subprocess.Popen(command) for _ in range(readers)]:
        assert reader.wait() == 0


def main():
    with tempfile.TemporaryDirectory() as folder, Lan(pathlib.Path(folder)) as lan:
        agent, file = lan.agent(Options=["pcoHttpDirect"]), lan.publish("large", 256 << 20)
        agent.fetch(file)
        direct = agent(f"z.localpeercache_args({file.url!r}, {file.digest!r})")
        for readers in 1, 32:
            harness.compare(
                f"serve a cached file of 256 MiB to {readers}",
                lambda: read(agent.machine, readers, "-H", direct["direct_bearer"], direct["direct_uri"]),
                {"nginx": lambda: read(lan.hub, readers, file.url)},
                at_most=1.42,
                rounds=3,
            )

        agents = [lan.agent(BroadcastTimeoutMS=200, BroadcastMaxResponses=100) for _ in range(16)]
        file = lan.publish("shared", 64 << 20)
        for agent in agents:
            agent.begin(file)
            time.sleep(1)
        for agent in agents:
            agent.finish(file)
        count = len(lan.downloaders(file))
        harness.report("16 agents, a second apart, 64 MiB", f"{count} from the origin", "1", count == 1)
