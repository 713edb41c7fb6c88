import json
import tempfile
from pathlib import Path

import zorvlicences as z
from harness import best_times, report


def main():
    with tempfile.TemporaryDirectory() as folder:
        ini = Path(folder) / "agent.ini"

        def applying(count):
            configs = json.dumps([{"name": "big", "content": {"global": {f"key{n}": f"value {n}" for n in range(count)}}}])

            def apply():
                ini.write_text("[global]\nkept=1\n")
                assert z.apply_json_config_by_config_name(configs, "big", ini_filename=str(ini))
                assert not z.apply_json_config_by_config_name(configs, "big", ini_filename=str(ini))

            return apply

        count = 32_000
        times = best_times({size: applying(size) for size in (count // 4, count)}, rounds=3)
        growth = times[count] / times[count // 4]
        measured = f"{times[count] * 1000:.0f} ms, {growth:.1f} x a quarter"
        report("applying a configuration of 32,000 keys twice", measured, "linear: under 6 x", growth < 6)
