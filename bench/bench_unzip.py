import random
import shutil
import subprocess
import tempfile
import zipfile
from pathlib import Path

import zorvlicences as z
from harness import check_memory, compare


def many_files(path, target):
    words = [random.randbytes(random.randint(1, 5)).hex() for _ in range(2000)]
    text = " ".join(random.choices(words, k=400_000))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for i in range(2000):
            archive.writestr(f"folder-{i // 100}/{i}.txt", text[i * 1000 :][:45_000])
    peers = {
        "unzip": lambda: subprocess.run(["unzip", "-q", path, "-d", target], check=True),
        "zipfile": lambda: zipfile.ZipFile(path).extractall(target),
    }
    compare(
        "`unzip` of 2,000 deflated text files of 45 KB",
        lambda: z.unzip(path, target),
        peers,
        at_most=0.8,
        rounds=3,
        prepare=lambda: shutil.rmtree(target, ignore_errors=True),
    )


def deep_folders(path, target):
    # Python's own removal recurses once for each level.
    def remove_deep_tree():
        subprocess.run(["rm", "-rf", target], check=True)

    with zipfile.ZipFile(path, "w") as archive:
        for depth in range(1, 1001):
            archive.writestr("d/" * depth + "f.txt", "x")
    compare(
        "`unzip` of 1,000 nested folders",
        lambda: z.unzip(path, target),
        {"zipfile": lambda: zipfile.ZipFile(path).extractall(target)},
        at_most=1,
        rounds=3,
        prepare=remove_deep_tree,
    )
    remove_deep_tree()


def one_large_file(path, target):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as archive:
        with archive.open("large", "w") as entry:
            for _ in range(1024):
                entry.write(bytes(1 << 20))
    check_memory("`unzip` of a 1 GiB entry", f"import zorvlicences; zorvlicences.unzip({path!r}, {target!r})", 64)


def main():
    for case in many_files, deep_folders, one_large_file:
        with tempfile.TemporaryDirectory() as folder:
            case(str(Path(folder, "a.zip")), str(Path(folder, "out")))
