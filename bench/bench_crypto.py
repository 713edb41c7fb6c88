import ssl
from pathlib import Path

import zorvlicences as z
from harness import best_times, compare, report

SYSTEM_BUNDLE = "/etc/ssl/certs/ca-certificates.crt"


def load(bundle):
    """A check loads its trusted certificates before it looks at the document."""
    try:
        z.verify_json_data("{}", bundle)
    except Exception as error:
        assert "Missing signed_attributes" in str(error)


def main():
    bundle = Path(SYSTEM_BUNDLE).read_bytes()
    peers = {"ssl": lambda: ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT).load_verify_locations(SYSTEM_BUNDLE)}
    compare("loading the system's CA bundle", lambda: load(bundle), peers, at_most=1.5)
    times = best_times({1: lambda: load(bundle), 10: lambda: load(bundle * 10)}, rounds=3)
    growth = times[10] / times[1]
    report("a CA bundle ten times as long", f"{growth:.1f} times the time", "at most 13", growth <= 13)
