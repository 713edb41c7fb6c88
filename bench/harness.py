"""Times the module beside its peers, in turn and in one run, so that only ratios matter."""

import subprocess
import sys
import time


def best_times(actions, rounds, prepare=None):
    """The shortest time of each action, in seconds. They take turns, so that a busy moment hits all alike."""
    best = dict.fromkeys(actions, float("inf"))
    for _ in range(rounds):
        for name, action in actions.items():
            if prepare:
                prepare()
            start = time.perf_counter()
            action()
            best[name] = min(best[name], time.perf_counter() - start)
    return best


def report(what, measured, target="", met=None):
    """Prints one row of a Markdown table."""
    verdict = {None: "", True: "met", False: "MISSED"}[met]
    print(f"| {what} | {measured} | {target} | {verdict} |", flush=True)


def compare(what, ours, peers, at_most=None, rounds=5, prepare=None):
    """Reports our time as a ratio of the fastest peer's."""
    times = best_times({"ours": ours, **peers}, rounds, prepare)
    peer = min(peers, key=times.get)
    ratio = times["ours"] / times[peer]
    measured = f"{ratio:.2f} x {peer} ({times['ours'] * 1000:.0f} ms, {times[peer] * 1000:.0f} ms)"
    report(what, measured, *([f"at most {at_most:g} x", ratio <= at_most] if at_most else []))


def check_memory(what, code, under_mib):
    """Reports the peak memory of a fresh interpreter that runs the code."""
    peak = "\nprint(open('/proc/self/status').read().split('VmHWM:')[1].split()[0])"
    output = subprocess.run([sys.executable, "-c", code + peak], check=True, stdout=subprocess.PIPE).stdout
    mib = int(output.split()[-1]) / 1024
    report(what, f"{mib:.0f} MiB", f"under {under_mib} MiB", mib < under_mib)
