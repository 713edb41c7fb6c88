"""Holds stubs/ to the staged module with mypy's stubtest. scripts/lint runs it with the staged interpreter.

The submodules are attributes of the module, which no import finds on its own, so they are registered under
their dotted names first; stubtest takes them from the stubs' package and checks them with it.
"""

import os
import pathlib
import sys

import zorvlicences
from mypy import stubtest

ROOT = pathlib.Path(__file__).resolve().parents[2]

for name in ("pyldap", "openidconnect", "zorvmemcache", "zorvwua"):
    sys.modules[f"zorvlicences.{name}"] = getattr(zorvlicences, name)
os.environ["MYPYPATH"] = str(ROOT / "stubs")
os.chdir(ROOT / "build")  # where mypy keeps its cache
sys.argv = ["stubtest", "zorvlicences"]
sys.exit(stubtest.main())
