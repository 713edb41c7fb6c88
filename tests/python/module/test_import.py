import json
import os
import sys

import zorvlicences as z
from support import run_python


def test_module_attributes():
    assert z.__version__ == "2.7.0.19573-48495f30"
    assert os.path.basename(z.__file__).startswith("zorvlicences.") and os.path.isfile(z.__file__)
    assert (z.zlmAuto, z.zlmSessionKerberos, z.zlmX509) == (0, 2, 6)
    assert z.kb.__doc__ == "kb(size:int, nospace:bool=false)->str\r\nConvert a size to a human readable value"
    assert z.sys_argv() is sys.argv and z.sys_path("ignored") is sys.path
    assert os.path.isfile(z.libpython_path()) and "python3" in os.path.basename(z.libpython_path())


def test_import_confines_the_interpreter_to_the_installation(tmp_path):
    result = run_python(
        """
        import sys
        sys.path.append(sys.argv[1])
        import zorvlicences
        import json, ssl
        print(json.dumps([sys.path, sys.dont_write_bytecode]))
        """,
        tmp_path,
    )
    path, no_bytecode = json.loads(result.stdout)
    assert no_bytecode and path and all(item.lower().startswith(sys.prefix.lower()) for item in path)
