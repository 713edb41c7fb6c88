import subprocess
import sys

from harness import compare


def importing(modules):
    return lambda: subprocess.run([sys.executable, "-c", "import " + modules], check=True)


def main():
    peer = {"ssl, sqlite3, json and zipfile": importing("ssl, sqlite3, json, zipfile")}
    compare("starting Python and importing", importing("zorvlicences"), peer, at_most=1, rounds=30)
