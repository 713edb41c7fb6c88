import getpass
import os
import re
import socket
import sys
import time

import pytest
import zorvlicences as z
from support import raises

SUMMARY_KEYS = """host user os os_version_short cpu cpu_cache_size cpu_sockets cpu_logical_cores bios bios_uuid
    bios_serial_nr wow64 windows_ubr windows_product_name windows_display_version cpufeatures processcpu processmem
    system_memory freemem disk""".split()


def test_boot_time():
    boot = z.bootup_time_utc()
    assert abs(boot / 1000 + z.uptime() - time.time()) < 60
    offsets = [0, 5000, -5000, 5001, -5001, -(2**63) - boot]
    assert [z.has_rebooted(boot + offset) for offset in offsets] == [False] * 3 + [True] * 3


def test_summary():
    for _ in range(20):
        summary = z.system_infos_summary()
    assert list(summary) == SUMMARY_KEYS
    assert summary["host"].lower() == socket.gethostname().lower().split(".")[0][: len(summary["host"])] != ""
    assert summary["user"] == getpass.getuser()
    assert summary["cpu"] == z.cpu_infos_text() and re.match(rf"{os.cpu_count()} x \w", summary["cpu"])
    assert summary["cpu_sockets"] >= 1 and "sse2" in summary["cpufeatures"].split()
    assert len(summary["processcpu"].split()) == 15 and float(summary["processmem"].split()[-1]) > 1
    assert summary["system_memory"]["PhysicalMemoryFree"] > 0 and summary["system_memory"]["PhysicalMemoryTotal"] > 2**28
    assert summary["wow64"] is False
    if sys.platform == "win32":
        assert summary["os_version_short"] == "Windows " + z.wmi_query("Win32_OperatingSystem")[0]["Version"]
        assert "Windows" in summary["windows_product_name"] and summary["disk"].startswith("C:\\ (")
    else:
        assert summary["os_version_short"] == "Linux " + os.uname().release and "/ (" in summary["disk"]
        assert (summary["windows_ubr"], summary["windows_product_name"]) == (0, "")


def test_a_battery_that_is_not_there():
    [battery] = z.get_battery_infos(idx=99)
    assert battery.pop("battery_count") == len(battery.pop("available_batteries")) == len(z.get_battery_infos())
    assert battery.pop("granularities_mwh") == battery.pop("capacities_mwh") == [0] * 4
    assert {name: value for name, value in battery.items() if value} == {"on_main_line": True}


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: z.pin_to_taskbar(""), "program_path can not be empty"),
        (lambda: z.unpin_from_taskbar(program_path=sys.prefix), "No file found at program_path"),
        (lambda: z.power_manage_request("why", 4), "request_type must be 0 to 3"),
        (lambda: z.power_manage_request("why", -1), "request_type must be 0 to 3"),
        (lambda: z.get_ip_addresses(8), "kind must be 0 to 7"),
        (lambda: z.wmi_get("Win32_Bios", ["Name"]), "filter must be a dict"),
        (lambda: z.wmi_get("Win32_Bios", {1: 2}), "The keys of filter must be str"),
    ],
)
def test_argument_checks(call, message):
    with raises(message):
        call()


def test_an_empty_power_request_is_a_context_that_lets_errors_pass():
    request = z.PyPowerRequest()
    with pytest.raises(KeyError), request as entered:
        raise KeyError
    assert entered is request and request.__exit__() is None


@pytest.mark.linux_only("Windows has these")
def test_services_of_windows_are_refused():
    takes_a_file = [z.pin_to_taskbar, z.unpin_from_taskbar, z.check_exe_signing_certificate, z.check_msi_signature]
    calls = [(function, sys.executable) for function in [*takes_a_file, z.wmi_query, z.wmi_get, z.power_manage_request]]
    for function, *arguments in [*calls, (z.list_taskbar_pins,)]:
        with pytest.raises(Exception, match="is not available on this system$"):
            function(*arguments)
