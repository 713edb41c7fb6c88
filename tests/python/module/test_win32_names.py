"""Names below a folder are taken as Win32 takes them, so that nothing is made that no Win32 call can reach."""

import os

import pytest
import zorvlicences as z

pytestmark = pytest.mark.windows_only("the names that Win32 trims or takes as devices")


@pytest.mark.parametrize("name, made", [("dot.", "dot"), ("space ", "space"), ("both. .", "both")])
def test_a_copy_gets_the_name_that_win32_gives_it(tmp_path, name, made):
    source = tmp_path / "src.txt"
    source.write_bytes(b"content")
    target = str(tmp_path) + "\\" + name
    assert z.zorvwget(source.as_uri(), target) is not None
    assert sorted(os.listdir(tmp_path)) == sorted(["src.txt", made])
    assert (tmp_path / made).read_bytes() == b"content"
    assert os.path.isfile(target)


@pytest.mark.parametrize("name", ["CON", "aux.txt", "nul"])
def test_a_device_name_makes_nothing(tmp_path, name):
    source = tmp_path / "src.txt"
    source.write_bytes(b"content")
    try:
        result = z.zorvwget(source.as_uri(), str(tmp_path) + "\\" + name)
    except Exception as error:  # noqa: BLE001 - what matters is that nothing is made
        assert "device" in str(error)
    else:
        assert result is None
    assert os.listdir(tmp_path) == ["src.txt"]
