import pathlib

import pytest
from support import run_python

EXAMPLES = sorted((pathlib.Path(__file__).parents[2] / "examples").glob("*.py"))


@pytest.mark.parametrize("example", EXAMPLES, ids=lambda path: path.name)
def test_example_runs(example):
    assert run_python("import runpy, sys; runpy.run_path(sys.argv[1], run_name='__main__')", example).stdout
