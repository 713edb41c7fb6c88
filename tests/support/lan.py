"""A private network for peer caches: a bridge with nginx as origin, and a namespace for each machine."""

import contextlib
import hashlib
import json
import os
import subprocess
import sys
import time
import uuid

SECRET = "shared secret"
ORIGIN = "10.77.0.1"
# Evaluates each line of its input, and marks its answers, since downloads print too.
AGENT = """
import contextlib, ctypes, json, os, sys, threading, zorvlicences as z
def thread_names():
    if os.name != "nt":
        names = []
        for task in os.listdir("/proc/self/task"):
            with contextlib.suppress(FileNotFoundError, ProcessLookupError):
                names.append(open(f"/proc/self/task/{task}/comm").read().strip())
        return names
    class Entry(ctypes.Structure):
        _fields_ = [(name, ctypes.c_ulong) for name in ("size", "usage", "thread", "process", "base", "delta", "flags")]
    kernel = ctypes.WinDLL("kernel32")
    kernel.OpenThread.restype = kernel.CreateToolhelp32Snapshot.restype = ctypes.c_void_p
    snapshot, entry, names = kernel.CreateToolhelp32Snapshot(4, 0), Entry(ctypes.sizeof(Entry)), []
    more = kernel.Thread32First(ctypes.c_void_p(snapshot), ctypes.byref(entry))
    while more:
        if entry.process == os.getpid():
            thread, text = kernel.OpenThread(0x800, False, entry.thread), ctypes.c_wchar_p()
            if kernel.GetThreadDescription(ctypes.c_void_p(thread), ctypes.byref(text)) >= 0 and text.value:
                names.append(text.value)
            kernel.CloseHandle(ctypes.c_void_p(thread))
        more = kernel.Thread32Next(ctypes.c_void_p(snapshot), ctypes.byref(entry))
    kernel.CloseHandle(ctypes.c_void_p(snapshot))
    return names
for line in sys.stdin:
    try:
        answer = {"value": eval(line)}
    except Exception as error:
        answer = {"error": str(error)}
    print("\\nANSWER " + json.dumps(answer, default=repr), flush=True)
"""
NGINX = """
daemon off; master_process off; pid {folder}/nginx.pid;
events {{}}
http {{
  log_format short '$remote_addr $request_method $uri';
  access_log {folder}/access.log short;
  client_body_temp_path {folder}; proxy_temp_path {folder}; fastcgi_temp_path {folder};
  uwsgi_temp_path {folder}; scgi_temp_path {folder};
  {origin}
  server {{
    listen 80; root {folder}/www;
    log_not_found off;
    location /slow {{ limit_rate 1m; }}
    location /private {{ if ($http_authorization != "Bearer token") {{ return 401; }} }}
  }}
}}
"""


def wait_until(condition):
    deadline = time.monotonic() + 60
    while not condition():
        assert time.monotonic() < deadline, "the condition never came true"
        time.sleep(0.01)


def curl(machine, direct, *options):
    """The exit code, the status and the body."""
    return curl_end(curl_begin(machine, direct, *options))


def curl_begin(machine, direct, *options):
    command = ["curl", "-sk", "--noproxy", "*", "-w", "%{http_code}", "-H", direct["direct_bearer"], *options]
    return subprocess.Popen([*machine.enter, *command, direct["direct_uri"]], stdout=subprocess.PIPE)


def curl_end(reader):
    body = reader.communicate(timeout=120)[0]
    return reader.returncode, int(body[-3:] or 0), body[:-3]


def direct_args(agent, file, options=""):
    """The address and bearer with which a program of the agent's machine has it fetch the file."""
    return agent(f"z.localpeercache_args({file.url!r}, {file.digest!r}, {options})")


class Machine:
    """A network namespace, which lasts as long as its holder's input is open."""

    def __init__(self, stack, ip):
        self.stack, self.ip = stack, ip
        holder = self.keep(["unshare", "--net", "sh", "-c", "ip link set lo up; echo ready; exec cat"])
        assert holder.stdout.readline() == "ready\n", "network namespaces are needed"
        self.pid = holder.pid
        self.enter = ["nsenter", f"--net=/proc/{self.pid}/ns/net"]

    def keep(self, command):
        process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, encoding="utf-8")
        self.stack.enter_context(process)
        self.stack.callback(process.kill)
        return process

    def run(self, *command, check=True, **options):
        return subprocess.run([*self.enter, *map(str, command)], capture_output=True, check=check, timeout=120, **options)

    def configure(self, *commands):
        self.run("ip", "-batch", "-", input="\n".join(commands).encode())


class Agent:
    def __init__(self, machine, folder, process, path):
        self.machine, self.folder, self.process, self.path = machine, folder, process, path
        self.ip, self.cache = machine.ip, folder / "temp"

    def send(self, expression):
        print(expression, file=self.process.stdin, flush=True)

    def receive(self):
        answer = json.loads(next(line for line in self.process.stdout if line.startswith("ANSWER "))[7:])
        if "error" in answer:
            raise RuntimeError(answer["error"])
        return answer["value"]

    def __call__(self, expression):
        self.send(expression)
        return self.receive()

    def init(self, secret=SECRET, **settings):
        # A busy machine must not look like an empty network.
        settings = {"BroadcastTimeoutMS": 1000, "BroadcastMaxResponses": 1, "HttpTimeoutMS": 10000, **settings}
        ini = self.folder / "agent.ini"
        ini.write_text(
            f"[global]\npackages_cache_dir={self.path(self.folder)}\n"
            f"peercache_server_enable=1\npeercache_settings={json.dumps(settings)}\n"
        )
        self(f"z.peercache_init({str(uuid.uuid4())!r}, {self.path(ini)!r}, {secret!r})")

    def begin(self, file, options=""):
        target = self.path(self.folder / file.name)
        self.send(f"z.zorvwget({file.url!r}, {target!r}, hashhexa={file.digest!r}, stats=(stats := []), {options}) and stats")

    def finish(self, file):
        """The steps of the download, whose result must be right."""
        steps = self.receive()[0]["steps"]
        assert (self.folder / file.name).read_bytes() == file.content
        (self.folder / file.name).unlink()
        return steps

    def fetch(self, file, options=""):
        self.begin(file, options)
        return self.finish(file)

    def has_begun(self, file):
        part = self.folder / f"{file.name}.part"
        return part.exists() and part.stat().st_size > 0

    def cached(self, file):
        return self.cache / f"02{file.digest}.cache"

    def thread_names(self):
        return self("thread_names()")

    def resident_bytes(self):
        if self("os.name") != "nt":
            return self("int(open('/proc/self/statm').read().split()[1]) * os.sysconf('SC_PAGE_SIZE')")
        # The working set, at offset 12 of PROCESS_MEMORY_COUNTERS in a 32-bit process.
        return self(
            "(lambda c, b: c.windll.kernel32.K32GetProcessMemoryInfo(c.c_void_p(-1), b, 40) and int.from_bytes(b.raw[12:16], 'little'))"
            "(ctypes, ctypes.create_string_buffer(40))"
        )


class File:
    def __init__(self, name, size):
        self.name, self.url, self.content = name, f"http://{ORIGIN}/{name}", os.urandom(size)
        self.digest = hashlib.sha256(self.content).hexdigest()


class Lan(contextlib.ExitStack):
    def __init__(self, folder, origin=""):
        """`origin` is more of nginx's configuration, such as "sendfile on;"."""
        super().__init__()
        self.folder, self.origin, self.machines = folder, origin, 1

    def __enter__(self):
        (self.folder / "www").mkdir()
        (self.folder / "nginx.conf").write_text(NGINX.format(folder=self.folder, origin=self.origin))
        self.hub = Machine(self, ORIGIN)
        # A bridge without an address of its own takes the lowest of its ports', so a joining port could change it,
        # and the kernel drops what the machines still send to the old one.
        self.hub.configure("link add hub address 02:77:00:00:00:01 type bridge", f"addr add {ORIGIN}/24 brd + dev hub", "link set hub up")
        self.hub.keep([*self.hub.enter, "nginx", "-e", "stderr", "-c", self.folder / "nginx.conf"])
        wait_until((self.folder / "nginx.pid").exists)
        return self

    def machine(self):
        self.machines += 1
        machine, port = Machine(self, f"10.77.0.{self.machines}"), f"port{self.machines}"
        self.hub.configure(f"link add {port} type veth peer name eth0 netns {machine.pid}", f"link set {port} master hub up")
        machine.configure(f"addr add {machine.ip}/24 brd + dev eth0", "link set eth0 up")
        wait_until(lambda: b"state UP" in machine.run("ip", "link", "show", "eth0").stdout)
        wait_until(lambda: b"forwarding" in self.hub.run("bridge", "link", "show", "dev", port).stdout)
        return machine

    def agent(self, wine=None, start=True, **settings):
        """A machine with a running peer cache; with the module `support.wine`, that of the Windows DLL."""
        machine = self.machine()
        folder = self.folder / machine.ip
        folder.mkdir()
        if wine:
            process = self.enter_context(wine.start_python(AGENT, under=machine.enter))
        else:
            process = machine.keep([*machine.enter, sys.executable, "-c", AGENT])
        agent = Agent(machine, folder, process, wine.path if wine else str)
        agent.init(**settings)
        assert not start or agent("z.peercache_start()")
        return agent

    def publish(self, name, size=300_000):
        """Names that start with "slow" come at 1 MiB a second, and "private" ones need the bearer "token"."""
        file = File(name, size)
        (self.folder / "www" / name).write_bytes(file.content)
        return file

    def downloaders(self, file):
        """The addresses to which the origin has sent the file."""
        self.hub.run("curl", "-s", "--noproxy", "*", f"http://{ORIGIN}/log-is-written")
        lines = (self.folder / "access.log").read_text().splitlines()
        return [line.split()[0] for line in lines if line.endswith(f" GET /{file.name}")]
