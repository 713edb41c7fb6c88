"""Turns the logs on, in a child process: the host program's options and the levels that Python sets."""

import os
import subprocess
import sys
import tempfile

CHILD = """
import sys, zorvlicences as z
z.set_zorv_base_dir(sys.argv[1])  # the system account's named logs lie in its folder "log"
z.zorvwua.set_loglevel("debug")  # its file appears with its first line
z.peercache_init("", sys.argv[1] + "/none.ini", interface_name="no-such-interface")
z.peercache_start()  # fails, and its log says why
"""

with tempfile.TemporaryDirectory() as folder:
    # --loglevel is the module's own log, --loglevel_peercache that of the peer cache; both are read at import.
    options = ["--loglevel=debug", "--loglevel_peercache=debug"]
    environment = {**os.environ, "XDG_STATE_HOME": folder}  # where Linux puts the module's own log
    command = [sys.executable, "-c", CHILD, folder, *options]
    output = subprocess.run(command, env=environment, capture_output=True, text=True, check=True).stdout

    # At the level "debug", each named log says where it goes.
    for line in output.splitlines():
        if line.startswith("[DEBUG] Logging "):
            path = line.rpartition(" to ")[2]
            print(line)
            if os.path.exists(path):
                with open(path, encoding="utf-8") as log:
                    print("".join(log.readlines()[-3:]))

    if os.name == "nt":
        print("The module's own log is in the folder log of the local application data.")
    else:
        with open(os.path.join(folder, os.path.basename(sys.executable) + ".log"), encoding="utf-8") as log:
            print("The module's own log:", log.read())
