import pytest
from support import wine

pytestmark = pytest.mark.drives_wine


@pytest.fixture(scope="module")
def dll():
    import pefile

    return pefile.PE(wine.STAGE / "Lib" / "site-packages" / "zorvlicences.pyd")


def test_is_a_protected_32_bit_dll_with_one_export(dll):
    assert dll.FILE_HEADER.Machine == 0x14C and dll.is_dll()
    assert [symbol.name for symbol in dll.DIRECTORY_ENTRY_EXPORT.symbols] == [b"PyInit_zorvlicences"]
    assert dll.OPTIONAL_HEADER.IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE and dll.has_relocs()
    assert dll.OPTIONAL_HEADER.IMAGE_DLLCHARACTERISTICS_NX_COMPAT


def test_needs_only_the_system_and_the_stable_interface_to_load(dll):
    system = {file.name for file in (wine.ROOT / "build/cross/wine/prefix/drive_c/windows/system32").iterdir()}
    imported = {entry.dll.decode().lower() for entry in dll.DIRECTORY_ENTRY_IMPORT}
    assert imported - (system - {"zlib1.dll"}) == {"python3.dll"}


def test_looks_setupapi_up_rather_than_linking_it(dll):
    assert "setupapi.dll" not in {entry.dll.decode().lower() for entry in dll.DIRECTORY_ENTRY_IMPORT}


def test_version_resource_carries_the_version_of_the_module(dll):
    version = wine.run_python("import zorvlicences; print(zorvlicences.__version__)").stdout.strip()
    fixed = dll.VS_FIXEDFILEINFO[0]
    numbers = [*divmod(fixed.FileVersionMS, 0x10000), *divmod(fixed.FileVersionLS, 0x10000)]
    assert ".".join(map(str, numbers)) == version.split("-")[0]
    assert dll.FileInfo[0][0].StringTable[0].entries[b"ProductVersion"].decode() == version
