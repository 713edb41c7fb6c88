import subprocess
import tempfile
from pathlib import Path

from harness import best_times, compare, report

BUILD = Path(__file__).parents[1] / "build" / "linux"
RECORD = (
    b"package: some-package\nversion: 1.2.3-4\narchitecture: x64\nsection: base\nsize: 1234567\n"
    b"description: What the package is for\n and a second line of it\nsignature: " + b"A" * 344 + b"\n\n"
)


def main():
    subprocess.run(["ninja", "-C", BUILD, "parse_index"], check=True, stdout=subprocess.DEVNULL)
    with tempfile.TemporaryDirectory() as folder:

        def reading(mib, *command):
            path, count = Path(folder, str(mib)), (mib << 20) // len(RECORD)
            path.write_bytes(RECORD * count)

            def read():
                assert int(subprocess.check_output([*command, path])) == count

            return read

        ours = {mib: reading(mib, BUILD / "parse_index") for mib in (10, 50)}
        compare("parsing a 50 MiB index", ours[50], {"grep-dctrl": reading(50, "grep-dctrl", "-c", "some")})
        times = best_times(ours, rounds=5)
        growth = times[50] / times[10]
        report("parsing 5 times as much", f"{growth:.1f} x the time", "linear: under 7.5 x", growth < 7.5)
