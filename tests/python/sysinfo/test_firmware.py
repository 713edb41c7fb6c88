import json
import re
import struct
import sys

import pytest
from support import run_program

pytestmark = pytest.mark.linux_only("plants files in /sys")


def ask(question, folder, mounted_on):
    mount = ["unshare", "--map-root-user", "--mount", "sh", "-c", f'mount --bind "$0" {mounted_on} && exec "$@"']
    code = f"import json, zorvlicences as z; print(json.dumps({question}))"
    return json.loads(run_program(*mount, folder, sys.executable, "-c", code))


def structure(kind, handle, layout, fields, texts):
    body = struct.pack("<" + layout, *fields)
    return struct.pack("<BBH", kind, 4 + len(body), handle) + body + texts.replace("|", "\0").encode() + b"\0\0"


def memory(handle, array, size, extended, kind):
    fields = [array, 0xFFFE, 72, 64, size, 0x0D, 0, 1, 2, kind, 0x4080, 3200, 3, 4, 5, 6, 2, extended]
    return structure(17, handle, "5H5BHH5BI", fields, f"DIMM {handle}|BANK 0|Chips|M-1|M-tag|M-part")


PROCESSOR = [1, 3, 0xFE, 2, 0xBFEBFBFF000806E9, 3, 0x8C, 100, 4200, 2600, 0x41, 0x3E, 7, 8, 0xFFFF, 4, 5, 6]
TABLE = b"".join(
    [
        structure(0, 0, "BBHBBQ6BH", [1, 2, 0, 3, 255, 0x8880, 1, 8, 5, 17, 1, 9, 32], "Firm|1.2.3|03/05/2021"),
        structure(1, 1, "4B16s3B", [1, 2, 3, 4, bytes(range(160, 176)), 6, 5, 6], "Maker|Box|v2|S-1|sku|Boxes"),
        structure(2, 2, "7BHBB", [1, 2, 3, 4, 5, 9, 6, 3, 10, 0], "Boards|B1|rev|B-1|B-tag|Inside"),
        structure(3, 3, "9BIBB", [1, 0x8A, 2, 3, 4, 3, 4, 5, 3, 0x1234, 2, 1], "Cases|c1|C-1|C-tag"),
        structure(4, 4, "4BQBB3HBB3H6B6H", [*PROCESSOR, 255, 8, 16, 0x0C, 0x101, 300, 8, 16, 12], "CPU 0|Fab|Fast|P-1|P-tag|P-2"),
        structure(7, 7, "B5H4B", [1, 0x180, 64, 32, 0x30, 0x20, 2, 4, 4, 7], "L1"),
        structure(7, 8, "B5H4BII", [1, 0x29, 0x8040, 0x8020, 2, 2, 1, 5, 5, 8, 0x80000040, 0x80000020], "L2"),
        structure(8, 9, "5B", [1, 0, 2, 0x0B, 0x1F], "J1|LAN"),
        structure(9, 10, "5BHB", [1, 0xB6, 0x0D, 3, 4, 1, 0], "PCIE1"),
        structure(11, 11, "B", [2], "first|second"),
        memory(20, 17, 0x7FFF, 65536, 0x22),
        structure(16, 16, "3BIHHQ", [3, 3, 6, 0x80000000, 0xFFFE, 2, 4 << 40], ""),
        structure(16, 17, "3BIHH", [3, 4, 3, 128 << 20, 0xFFFE, 1], ""),
        memory(21, 16, 8192, 0, 0x1A),
        memory(22, 16, 0x8200, 0, 0x18),
        structure(21, 23, "3B", [7, 4, 2], ""),
        structure(22, 24, "6BHHBBHHBBI", [1, 2, 0, 0, 3, 2, 4500, 11400, 4, 1, 0xAB, 0x5265, 5, 10, 0], "Rear|Cells|Bat|1.1|LiP"),
        structure(24, 25, "B", [0b00011011], ""),
        structure(127, 26, "", [], ""),
    ]
)


@pytest.fixture
def planted(tmp_path):
    """The answers for TABLE, and dmidecode's fields for each of its handles."""
    entry = bytearray(struct.pack("<5s7BIQ", b"_SM3_", 0, 24, 3, 3, 0, 1, 0, len(TABLE), 32))
    entry[5] = -sum(entry) % 256
    tables = tmp_path / "dmi" / "tables"
    tables.mkdir(parents=True)
    (tables / "smbios_entry_point").write_bytes(entry)
    (tables / "DMI").write_bytes(TABLE)
    (tmp_path / "dump").write_bytes(entry.ljust(32, b"\0") + TABLE)
    text = run_program("/usr/sbin/dmidecode", "--from-dump", tmp_path / "dump").decode()
    blocks = re.findall(r"^Handle 0x(\w+)(.*?)\n\n", text, re.M | re.S)
    fields = {int(handle, 16): dict(re.findall(r"^\t(\w.*?): (.*)", block, re.M)) for handle, block in blocks}
    return *ask("[z.get_dmi_infos(), z.get_bios_infos()]", tmp_path, "/sys/firmware"), fields


def test_tables_agree_with_dmidecode(planted):
    ours, basic, theirs = planted

    def plain(value):
        text = re.sub(r" (bits|MHz|MT/s|ns|U)$", "", str(value))
        return re.sub(r"\W", "", text.lower())

    def agree(found, handle, names):
        """Names are "ours=theirs", or one for both; blanks, signs and case do not count."""
        labelled = {plain(label): value for label, value in theirs[handle].items()}
        for name in names.split():
            key, _, label = name.partition("=")
            assert plain(found[key]) == plain(labelled[plain(label or key)]), (handle, key)

    [cpu], [first, second] = ours["Processor"], ours["Memory"]
    serial = "Serial=SerialNumber Manufacturer"
    agree(ours["Bios"], 0, "VendorName=Vendor Version BuildDate=ReleaseDate RomSize Release=BIOSRevision Firmware=FirmwareRevision")
    agree(ours["System"], 1, f"{serial} ProductName Version Uuid Sku=SKUNumber Family WakupType=WakeUpType")
    agree(ours["Board"][0], 2, f"{serial} Product=ProductName Version AssetTag Location=LocationInChassis BoardType=Type")
    agree(ours["Chassis"][0], 3, f"{serial} ChassisType=Type Version AssetTag BootUpState PowerState=PowerSupplyState")
    agree(ours["Chassis"][0], 3, "ThermalState Security=SecurityStatus Height PowerCords=NumberOfPowerCords")
    agree(cpu, 4, f"{serial} SocketDesignation ProcessorType=Type ID Version Voltage Upgrade ExtClock=ExternalClock")
    agree(cpu, 4, "MaxSpeed BootSpeed=CurrentSpeed AssetTag PartNumber CoreCount CoreEnabled ThreadCount")
    for name, handle in ("L1Cache", 7), ("L2Cache", 8):
        agree(cpu[name], handle, "SocketDesignation Location OperationalMode Size=InstalledSize MaxSize=MaximumSize")
        agree(cpu[name], handle, "Sram=InstalledSRAMType Speed Ecc=ErrorCorrectionType CacheType=SystemType Associativity")
    agree(ours["Connector"][0], 9, "InternalType=InternalConnectorType ExternalType=ExternalConnectorType PortType")
    for array, handle, devices in (first, 16, [21, 22]), (second, 17, [20]):
        agree(array, handle, "Location Use Ecc=ErrorCorrectionType MaxCapacity=MaximumCapacity DeviceCount=NumberOfDevices")
        for device, handle in zip(array["Device"], devices, strict=True):
            agree(device, handle, f"{serial} TotalWidth DataWidth Size FormFactor Rank MemoryType=Type Locator")
            agree(device, handle, "Bank=BankLocator AssetTag PartNumber MtPerSec=Speed")
    agree(ours["PointingDevice"][0], 23, "DeviceType=Type InterfaceType=Interface Buttons")
    agree(ours["Battery"][0], 24, "Location Manufacturer Name Serial=SBDSSerialNumber Capacity=DesignCapacity")
    agree(ours["Battery"][0], 24, "Voltage=DesignVoltage Chemistry=SBDSChemistry ManufactureDate=SBDSManufactureDate")
    agree(ours["Security"], 25, "FrontPanelReset=FrontPanelResetStatus AdministratorPassword=AdministratorPasswordStatus")
    agree(ours["Security"], 25, "KeyboardPassword=KeyboardPasswordStatus PoweronPassword=PowerOnPasswordStatus")

    # What dmidecode words in its own way.
    assert ours["Bios"]["Characteristics"] == ["Pci", "Upgradeable", "BootFromCd", "Acpi", "Uefi"]
    assert ours["Board"][0]["Features"] == ["HostingBoard", "Replaceable"]
    assert (ours["Chassis"][0]["Lock"], ours["Chassis"][0]["OEM"]) == (True, 0x1234)
    assert [cpu[key] for key in ("Family", "Status", "Populated", "ThreadEnabled")] == [0x101, "Enabled", True, 12]
    assert cpu["Flags"] == ["64BitCapable", "MultiCore"] and first["Device"][0]["Details"] == ["Synchronous", "Unbuffered"]
    caches = [[cpu[f"L{level}Cache"][key] for key in ("Level", "Enabled", "Socketed")] for level in (1, 2, 3)]
    assert caches == [[1, True, False], [2, False, True], [0, False, False]]
    assert ours["Slot"] == [{"Designation": "PCIE1", "SlotType": "PciExpress3X16", "Width": "X16"}]
    assert ours["Oem"] == ["first", "second"]
    assert "|".join(basic.values()) == (
        "A3A2A1A0-A5A4-A7A6-A8A9-AAABACADAEAF|Maker|Box|S-1|03/05/2021|5.17|1.2.3|Firm|Boards|B1|B-1|B-tag"
    )


def test_without_tables(tmp_path):
    assert list(ask("z.get_bios_infos()", tmp_path, "/sys/firmware").values()) == [""] * 12
    with pytest.raises(AssertionError, match="Exception: BIOS info unavailable. Perhaps needs have admin rights"):
        ask("z.get_dmi_infos()", tmp_path, "/sys/firmware")


def test_batteries(tmp_path):
    supplies = {
        "AC": "type=Mains online=0",
        "BAT0": "type=Battery status=Discharging energy_now=30000000 power_now=9000000 voltage_now=12000000 capacity=75",
        "BAT1": "type=Battery charge_full=4000000 voltage_min_design=11000000 model_name=Spare",
        "mouse": "type=Battery scope=Device",
    }
    for name, files in supplies.items():
        (folder := tmp_path / "power_supply" / name).mkdir(parents=True)
        for file, value in (pair.split("=") for pair in files.split()):
            (folder / file).write_text(value + "\n")
    [first, second], chosen = ask("[z.get_battery_infos(), z.get_battery_infos(1)]", tmp_path, "/sys/class")
    wanted = {"on_main_line": False, "capacity_mwh": 30000, "power_mw": -9000, "current_ma": 750, "battery_count": 2}
    assert first == {**first, **wanted, "battery_percent": 75, "battery_status": "System is battery powered, Discharging"}
    assert chosen == [second] and (second["name"], second["full_capacity_mwh"]) == ("Spare", 44000)
