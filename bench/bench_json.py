import functools
import json

import ujson
import zorvlicences as z
from harness import compare

SHAPES = {
    "100,000 records": [
        {"id": i, "name": f"package-{i}", "size": i / 4, "installed": i % 2 == 0, "tags": ["a", "é"]}
        for i in range(100_000)
    ],
    "an object of 100,000 keys": {f"key-{i}": i for i in range(100_000)},
}


def main():
    for shape, data in SHAPES.items():
        for verb, argument in ("loads", json.dumps(data)), ("dumps", data):
            peers = {peer.__name__: functools.partial(getattr(peer, verb), argument) for peer in (json, ujson)}
            ours = functools.partial(getattr(z, "zorvjson" + verb), argument)
            compare(f"`zorvjson{verb}` of {shape}", ours, peers, at_most=1, rounds=15)
