"""A host without the secret: it forges frames under any source address, or holds idle connections. Run as a
program inside a machine of support.lan; its handle is `Stranger`."""

import os
import random
import selectors
import socket
import struct
import sys
import time

PORT = 8099
FRAME_SIZE = 244


def forged(source, destination, payload):
    """An IPv4 datagram to the agents' port, from whatever source it names; the system fills in the rest."""
    udp = struct.pack("!HHHH", PORT, PORT, 8 + len(payload), 0) + payload
    header = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + len(udp), 0, 0, 64, socket.IPPROTO_UDP, 0, socket.inet_aton(source), socket.inet_aton(destination))
    return header + udp


def send_frames(destination, count, source=None):
    """Frames of random bytes, from `source` or from random addresses outside the LAN, about 50,000 a second."""
    raw = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_RAW)
    for index in range(count):
        sender = source or socket.inet_ntoa(struct.pack("!I", 0x0B000000 | random.getrandbits(24)))
        raw.sendto(forged(sender, destination, os.urandom(FRAME_SIZE)), (destination, 0))
        if index % 1000 == 999:
            time.sleep(0.02)


def hold_idle(destination, count):
    """`count` connections that send nothing, each opened again as soon as it closes."""
    chooser = selectors.DefaultSelector()

    def open_one():
        connection = socket.socket()
        connection.setblocking(False)
        connection.connect_ex((destination, PORT))
        chooser.register(connection, selectors.EVENT_READ)

    for _ in range(count):
        open_one()
    print("ready", flush=True)
    while True:
        for key, _ in chooser.select():
            try:
                if key.fileobj.recv(65536):
                    continue
            except OSError:
                pass
            chooser.unregister(key.fileobj)
            key.fileobj.close()
            open_one()


def udp_counts(machine):
    """The system's UDP counts in that machine, by name, such as InDatagrams for those that a socket took."""
    lines = [line.split() for line in machine.run("cat", "/proc/net/snmp").stdout.decode().splitlines() if line.startswith("Udp:")]
    return {name: int(value) for name, value in zip(*lines) if name != "Udp:"}


class Stranger:
    """A machine of its own on the LAN."""

    def __init__(self, lan):
        self.lan, self.machine = lan, lan.machine()

    def forge(self, destination, count, source=None):
        self.machine.run(sys.executable, __file__, "frames", destination, count, *([source] if source else []))

    def forge_until_taken(self, agent, count):
        """Frames from random sources until the agent's socket has taken `count`, as a busy machine drops some."""
        start = udp_counts(agent.machine)["InDatagrams"]
        while (left := start + count - udp_counts(agent.machine)["InDatagrams"]) > 0:
            self.forge(agent.ip, left)

    def flood(self, destination, count):
        """Holds the connections until the LAN ends."""
        process = self.machine.keep([*self.machine.enter, sys.executable, __file__, "idle", destination, str(count)])
        assert process.stdout.readline() == "ready\n"


if __name__ == "__main__":
    if sys.argv[1] == "frames":
        send_frames(sys.argv[2], int(sys.argv[3]), *sys.argv[4:5])
    else:
        hold_idle(sys.argv[2], int(sys.argv[3]))
