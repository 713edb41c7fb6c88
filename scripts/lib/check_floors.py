"""Checks the include rules of src/ that docs/architecture.md states."""

import graphlib
import pathlib
import re
import sys

FLOORS = [
    {"base"},
    {"platform"},
    {"archive"},
    {"common"},
    {"crypto"},
    {"net", "sysinfo"},
    {"download", "directory", "config"},
    {"packages"},
    {"clients", "winupdate"},
    {"python"},
    {"module"},
]
LEVEL = {folder: level for level, folders in enumerate(FLOORS) for folder in folders}
SYSTEM_CODE = re.compile(r"#\s*include <(windows\.h|winsock2\.h|unistd\.h|sys/)|#\s*if.*\b_WIN32\b")


def problems(source):
    includes = {}
    for path in sorted([*source.rglob("*.h"), *source.rglob("*.cpp")]):
        name = path.relative_to(source)
        folder, text = name.parts[0], path.read_text(encoding="utf-8")
        includes[name.as_posix()] = re.findall(r'#include "(.+)"', text)
        for header in includes[name.as_posix()]:
            other = header.split("/")[0]
            if other != folder and LEVEL.get(other, -1) >= LEVEL[folder]:
                yield f"{name}: {header} is not on a lower floor"
        if "<Python.h>" in text and folder not in ("python", "module"):
            yield f"{name}: Python.h belongs in python/ and module/"
        if SYSTEM_CODE.search(text) and folder != "platform" and not {"posix", "windows"} & set(name.parts):
            yield f"{name}: operating-system code belongs in platform/, posix/ or windows/"
    try:
        graphlib.TopologicalSorter(includes).prepare()
    except graphlib.CycleError as error:
        yield "include cycle: " + " -> ".join(error.args[1])


if __name__ == "__main__":
    sys.exit("\n".join(problems(pathlib.Path("src"))) or None)
