import json
import os
import sys
import time

import pytest
import zorvlicences as z
from support import raises, run_python

RECORDER = """
import json, os, sys
with open(__file__ + ".part", "w") as file:
    json.dump([sys.argv[1:], os.environ["VIRTUAL_ENV"]], file)
os.rename(__file__ + ".part", __file__ + ".json")
"""


def record_of(recorder):
    record = recorder.with_name(recorder.name + ".json")
    deadline = time.monotonic() + 60
    while not record.exists() and time.monotonic() < deadline:
        time.sleep(0.05)
    return json.loads(record.read_text())


def test_paths_reach_the_editor_whole_and_the_environment_is_put_back(tmp_path):
    recorder = tmp_path / "recorder.py"
    recorder.write_text(RECORDER)
    folder = str(tmp_path / "R&D ^(x); $HOME")
    editor = f'"{sys.executable}" -I "{recorder}" ' + '{{zorv_sources_dir}} "{{{setup_filename}}}"'
    code = """
        import os, subprocess, sys, zorvlicences as z
        z.edit_zorv_sources(*sys.argv[1:])
        subprocess.run([sys.executable, "-c", "import os; print(os.getenv('VIRTUAL_ENV'), os.getenv('PYTHONPATH'))"])
    """
    output = run_python(code, folder, editor, env={"PYTHONPATH": "before"}).stdout
    assert output.split() == [str(os.getenv("VIRTUAL_ENV")), "before"]
    assert record_of(recorder) == [[folder, os.path.join(folder, "setup.py")], z.get_zorv_base_dir()]


@pytest.mark.linux_only("the C library's own table of variables is read")
def test_only_the_editor_gets_the_variables(tmp_path):
    recorder = tmp_path / "recorder.py"
    recorder.write_text(RECORDER)
    code = """
        import ctypes, itertools, sys, zorvlicences as z
        table = ctypes.c_void_p.in_dll(ctypes.CDLL(None), "environ")

        def entries():  # other threads read these while the call runs
            items = ctypes.cast(table.value, ctypes.POINTER(ctypes.c_void_p))
            return table.value, list(itertools.takewhile(bool, map(items.__getitem__, itertools.count())))

        before = entries()
        z.edit_zorv_sources(*sys.argv[1:])
        print(entries() == before)
    """
    output = run_python(code, tmp_path, f'"{sys.executable}" -I "{recorder}"', env={"PYTHONPATH": "x"}).stdout
    assert output.split() == ["True"]
    assert record_of(recorder)[1] == z.get_zorv_base_dir()


@pytest.mark.linux_only("the stand-in editor is a script on PATH")
def test_without_a_name_the_first_editor_found_opens(tmp_path):
    code = "import os, sys, zorvlicences as z; os.chdir(sys.argv[1]); print(z.edit_zorv_sources(sys.argv[1]))"
    planted = tmp_path / "PyScripter" / "PyScripter.exe"  # the current folder is no place for editors
    planted.parent.mkdir()
    planted.write_text("#!/bin/sh\n")
    planted.chmod(0o755)
    assert run_python(code, tmp_path, env={"PATH": str(tmp_path)}).stdout.strip() == str(tmp_path)

    codium = tmp_path / "codium"
    codium.write_text(f"#!{sys.executable} -I\n{RECORDER}")
    codium.chmod(0o755)
    assert run_python(code, tmp_path, env={"PATH": str(tmp_path)}).stdout.strip() == str(tmp_path)
    assert record_of(codium)[0] == [str(tmp_path)]


def test_refusals():
    for folder in 'a" & calc "', "%PATH%", "a\nb":
        with raises("The path "):
            z.edit_zorv_sources(folder, "vscode")
    with raises("Unable to run "):
        z.edit_zorv_sources("sources", "PyScripter")
