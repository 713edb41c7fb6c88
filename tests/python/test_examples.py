import os
import pathlib
import subprocess
import sys

import pytest
from support import run_python

ROOT = pathlib.Path(__file__).parents[2]
# The openssl program makes their certificates, and Windows has none.
WITH_OPENSSL = {"sign_package.py"}
EXAMPLES = [
    pytest.param(path, id=path.name, marks=[pytest.mark.linux_only("the openssl program")] * (path.name in WITH_OPENSSL))
    for path in sorted((ROOT / "examples").glob("*.py"))
]


@pytest.mark.parametrize("example", EXAMPLES)
def test_example_runs(example):
    assert run_python("import runpy, sys; runpy.run_path(sys.argv[1], run_name='__main__')", example).stdout


def test_readme_example_runs():
    assert run_python((ROOT / "README.md").read_text(encoding="utf-8").split("```python")[1].split("```")[0]).stdout


@pytest.mark.linux_only("the openssl program")
def test_an_example_runs_with_the_system_pythons_base_directory():
    """/usr, which holds no openssl.cnf, while the openssl that the example runs must still work."""
    env = {key: value for key, value in os.environ.items() if key != "OPENSSL_CONF"}
    command = [sys.executable, "-c", "import runpy, sys; runpy.run_path(sys.argv[1], run_name='__main__')", ROOT / "examples" / "sign_package.py"]
    result = subprocess.run(command, env={**env, "ZORVBASEDIR": "/usr"}, capture_output=True, text=True, timeout=120)
    assert result.returncode == 0 and "manifest signature:" in result.stdout, result.stderr
