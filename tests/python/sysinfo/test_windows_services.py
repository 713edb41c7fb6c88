import hashlib
import re
import ssl

import pytest
import zorvlicences as z
from support import raises, run_python
from support.certificates import path, read

pytestmark = pytest.mark.windows_only("Linux has none of these services")


def test_wmi_query():
    [disk] = z.wmi_query("Win32_LogicalDisk", ["freespace", "Name", "DriveType"], "WHERE Name='C:'", None)
    assert list(disk.items())[1:] == [("Name", "C:"), ("DriveType", 3)] and int(disk["freespace"]) > 0
    [system] = z.wmi_query("Win32_OperatingSystem")
    assert "Windows" in system["Caption"] and system["Primary"] is True
    assert not [name for name in system if name.startswith("__")]
    assert z.wmi_query("Win32_LogicalDisk", query="WHERE Name='?'") == []
    with raises("Unable to read the WMI property Nothing"):
        z.wmi_query("Win32_LogicalDisk", ["Name", "Nothing"])
    with raises("Unable to run the WMI query SELECT * FROM Win32_Bios WHERE (: "):
        z.wmi_query("Win32_Bios", query="WHERE (")
    with raises("Unable to open the WMI namespace root\\none"):
        z.wmi_query("Win32_Bios", namespace="root\\none")


def test_wmi_get():
    def names(wanted):
        return [disk["Name"] for disk in z.wmi_get("Win32_LogicalDisk", wanted)]

    assert {"C:", "Z:"} <= set(names(None))
    size = int(z.wmi_get("Win32_LogicalDisk", {"Name": "C:"})[0]["Size"])
    assert names({"Name": "C:", "DriveType": 3, "Size": size, "Nothing": None}) == ["C:"]
    assert names({"Name": "c:"}) == names({"Name": "C:", "DriveType": 4}) == names({"Nothing": 0}) == []


def test_firmware_tables():
    bios, tables = z.get_bios_infos(), z.get_dmi_infos()
    assert bios["uuid"] == tables["System"]["Uuid"] and len(tables["Board"]) == len(tables["Chassis"]) == 1
    assert bios["bios_vendor"] == z.wmi_query("Win32_BIOS")[0]["Manufacturer"]


@pytest.mark.parametrize(
    "check, signed, plain, content, message",
    [
        (z.check_exe_signing_certificate, "accented.exe", "plain32.exe", b"This program", r"\${:08X} \({}\)"),
        (z.check_msi_signature, "accented.msi", "plain.msi", b"Test installer", r"MsiVerify: error \[.+\] \(0x{:x}\)"),
    ],
    ids=["exe", "msi"],
)
def test_signatures(check, signed, plain, content, message, tmp_path):
    file = tmp_path / ("é" + signed)
    file.write_bytes(read(signed))
    certificate = ssl.PEM_cert_to_DER_cert(read("accented.pem").decode())
    assert check(str(file)) == ("Société 署名", hashlib.sha1(certificate).hexdigest())
    file.write_bytes(read(signed).replace(content, content.upper()))
    for refused, *verdict in (file, 0x80096010, "TRUST_E_BAD_DIGEST"), (path(plain), 0x800B0100, "TRUST_E_NOSIGNATURE"):
        with pytest.raises(Exception) as caught:
            check(str(refused))
        assert re.fullmatch(message.format(*verdict), str(caught.value))


def test_a_program_that_is_missing_or_being_written_has_no_signer(tmp_path):
    file = tmp_path / "open.exe"
    with raises("$00000002 (ERROR_FILE_NOT_FOUND)"):
        z.check_exe_signing_certificate(str(file))
    file.write_bytes(read("signed32.exe"))
    with open(file, "r+b"), raises("$"):
        z.check_exe_signing_certificate(str(file))


def test_a_refused_power_request_raises():
    with raises("Unable to create the power request: "):
        z.power_manage_request("long " * 1000, 1)


def test_reboot_signs():
    import winreg

    machine, windows = winreg.HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\"
    keys = [windows + r"WindowsUpdate\Auto Update\RebootRequired", windows + r"Component Based Servicing\RebootPending"]
    assert z.is_waiting_for_reboot() == []
    try:
        for key in keys:
            winreg.CreateKey(machine, key).Close()
        with winreg.CreateKey(machine, r"SOFTWARE\Microsoft\Updates") as updates:
            winreg.SetValueEx(updates, "UpdateExeVolatile", 0, winreg.REG_DWORD, 0)
            reasons = z.is_waiting_for_reboot()
            winreg.DeleteValue(updates, "UpdateExeVolatile")
    finally:
        for key in keys:
            winreg.DeleteKey(machine, key)
    assert reasons == ["WindowsUpdates", "WindowsUpdates", "Component Based Servicing"]


@pytest.mark.parametrize("release, interface", [("1709", "BBD20037"), ("1809", "0DD79AE2")])
def test_taskbar(release, interface, tmp_path):
    code = r"""
        import ctypes, os, sys, winreg, zorvlicences as z
        def error(function, *arguments):
            try:
                function(*arguments)
            except Exception as caught:
                return str(caught)

        release, interface, link, program = sys.argv[1:]
        version = winreg.CreateKey(winreg.HKEY_LOCAL_MACHINE, r"SOFTWARE\Microsoft\Windows NT\CurrentVersion")
        winreg.SetValueEx(version, "ReleaseId", 0, winreg.REG_SZ, release)
        shell = sys.prefix + r"\helpers\pinned_list.dll"
        server = winreg.CreateKey(winreg.HKEY_CLASSES_ROOT, r"CLSID\{90AA3A4E-1CBA-4233-B8BB-535773D48449}\InprocServer32")
        winreg.SetValueEx(server, "", 0, winreg.REG_SZ, shell)
        winreg.SetValueEx(server, "ThreadingModel", 0, winreg.REG_SZ, "Apartment")
        assert error(z.list_taskbar_pins) == "Unable to create an instance of IPinnedList"
        winreg.DeleteValue(version, "ReleaseId")  # the choice has been made
        os.environ["PINNED_LIST_ID"] = interface
        ctypes.WinDLL(shell)  # the pins must outlast each call
        for unpinned in link, program:
            z.pin_to_taskbar(link)
            assert z.list_taskbar_pins() == [("éDITOR", link)], z.list_taskbar_pins()
            z.unpin_from_taskbar(unpinned)
            assert z.list_taskbar_pins() == []
        assert error(z.unpin_from_taskbar, program).startswith("Unable to unpin")
    """
    files = [tmp_path / "éDITOR", tmp_path / "éditor.exe"]
    for file in files:
        file.touch()
    run_python(code, release, interface, *files)
