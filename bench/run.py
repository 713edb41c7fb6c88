"""Runs main() of every bench_NAME.py here, or of those named on the command line."""

import importlib
import pathlib
import sys

here = pathlib.Path(__file__).parent

# The import prunes sys.path. The benchmarks also use the tests' servers.
search_path = [*sys.path, str(here.parent / "tests")]
importlib.import_module("zorvlicences")
sys.path[:] = search_path

print("| what | measured | target | |\n|---|---|---|---|")
for name in sys.argv[1:] or sorted(path.stem.removeprefix("bench_") for path in here.glob("bench_*.py")):
    importlib.import_module("bench_" + name).main()
