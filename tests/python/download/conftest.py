import pytest
import zorvlicences as z
from support.lan import Lan


@pytest.fixture
def process(tmp_path):
    """The download process. An interface that does not exist keeps its peer cache off the network."""
    z.peercache_init("", str(tmp_path / "none.ini"), interface_name="no-such-interface")
    yield
    z.peercache_free()


@pytest.fixture(params=["plain", "process"])
def road(request):
    """Runs a test with a connection of its own and through the download process."""
    if request.param == "process":
        request.getfixturevalue("process")
    return request.param


@pytest.fixture
def target(tmp_path):
    (tmp_path / "téléchargé").mkdir()
    return tmp_path / "téléchargé" / "file.bin"


@pytest.fixture
def lan(tmp_path):
    """A private network with nginx as origin; see support.lan."""
    with Lan(tmp_path) as network:
        yield network
