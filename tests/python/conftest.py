import importlib
import sys

import pytest

# The import prunes sys.path, and the tests' own folders lie outside the installation.
search_path = list(sys.path)
importlib.import_module("zorvlicences")
sys.path[:] = search_path


def pytest_collection_modifyitems(config, items):
    """Leaves out the tests of the other target, each of which must say why it is not for both."""
    other = "linux_only" if sys.platform == "win32" else "windows_only"
    for item in items:
        if any(not marker.args for marker in item.iter_markers(other)):
            raise pytest.UsageError(f"{item.nodeid}: {other} needs a reason")

    def belongs(item):
        if item.get_closest_marker("drives_wine"):
            return config.getoption("markexpr") == "drives_wine"
        return not item.get_closest_marker(other)

    config.hook.pytest_deselected(items=[item for item in items if not belongs(item)])
    items[:] = filter(belongs, items)
