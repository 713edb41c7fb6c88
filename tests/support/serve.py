"""serve.py CERTIFICATES MODULE FUNCTION: runs one of this package's servers for a native test.

It prints the server's attributes as one line of JSON, and stops when nobody reads its output any more.
"""

import importlib
import json
import pathlib
import select
import sys


def main(certificates, module, function):
    sys.path[0] = str(pathlib.Path(__file__).parents[1])
    importlib.import_module("support.certificates").FOLDER = pathlib.Path(certificates)
    with getattr(importlib.import_module("support." + module), function)() as server:
        print(json.dumps(vars(server), default=str), flush=True)
        reader = select.poll()
        reader.register(sys.stdout, select.POLLERR)
        reader.poll()


if __name__ == "__main__":
    main(*sys.argv[1:])
