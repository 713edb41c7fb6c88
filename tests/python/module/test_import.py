import json
import os
import re
import subprocess
import sys

import pytest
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


# Methods whose docstrings do not show that they take no arguments.
NO_ARGUMENTS = {
    "PyPowerRequest.__enter__",
    "zorvwua.PyWuaContextManager.__enter__",
    "zorvwua.enable_ms_windows_update_service",
    "zorvwua.disable_ms_windows_update_service",
    "uptime",
    *(
        "pyldap.PyLdapClient." + name
        for name in "__del__ bind bound close config_dn connected mechanisms netbios_dn referals result_code "
        "result_string root_dn search_result seq settings transmission".split()
    ),
    "pyldap.PyLdapClientSettings.__dict__",
}
# Shown without arguments, they take some all the same: these ignore what they are given.
IGNORES_ARGUMENTS = {
    "zorvwua.zorvwua_params",
    "pyldap.PyLdapClientSettings.keys",
    "pyldap.PyLdapUser.keys",
    *(prefix + name for prefix in ("", "pyldap.", "zorvwua.") for name in ("libpython_path", "sys_argv", "sys_path")),
}
NOT_WITHOUT_ARGUMENTS = {"zorvwua.download_updates", *IGNORES_ARGUMENTS}


def methods():
    for prefix, module in ("", z), *((name + ".", getattr(z, name)) for name in ("pyldap", "openidconnect", "zorvmemcache", "zorvwua")):
        for name, item in vars(module).items():
            if callable(item) and not isinstance(item, type):
                yield prefix + name, item
            elif isinstance(item, type):
                for member, method in vars(item).items():
                    if type(method).__name__ == "method_descriptor":
                        yield f"{prefix}{name}.{member}", getattr(item.__new__(item), member)


def test_methods_without_arguments_refuse_any():
    shown_without = {
        name
        for name, method in methods()
        if re.match(r"(def )?[\w.]+\((self)?\)", (method.__doc__ or "").split("\r\n")[0])
    }
    without = (shown_without | NO_ARGUMENTS) - NOT_WITHOUT_ARGUMENTS
    assert len(without) == 56 and not (NO_ARGUMENTS | IGNORES_ARGUMENTS) - dict(methods()).keys()
    for name, method in methods():
        if name in without:
            for positional, keywords in ((1,), {}), ((), {"x": 1}):
                with pytest.raises(TypeError, match="takes no (keyword )?arguments"):
                    method(*positional, **keywords)
        elif name in IGNORES_ARGUMENTS:
            method(1, 2)
    z.zorvwua.free_instance()


@pytest.mark.linux_only("the DLL's installation ships its openssl.cnf")
@pytest.mark.parametrize(
    "base, users, seen",
    [
        # The system interpreter's base directory, which has no openssl.cnf.
        ("/usr", None, ""),
        ("/usr", "mine.cnf", "mine.cnf"),
        ("empty", "mine.cnf", "mine.cnf"),
        ("shipped", None, "shipped/openssl.cnf"),
        ("shipped", "mine.cnf", "shipped/openssl.cnf"),
    ],
)
def test_children_keep_a_working_openssl(tmp_path, base, users, seen):
    (tmp_path / "shipped").mkdir()
    (tmp_path / "shipped" / "openssl.cnf").write_text("openssl_conf = main\n[main]\n")
    (tmp_path / "mine.cnf").write_text("")
    (tmp_path / "empty").mkdir()
    env = {key: value for key, value in os.environ.items() if key != "OPENSSL_CONF"}
    env.update({"ZORVBASEDIR": str(tmp_path / base)}, **({"OPENSSL_CONF": str(tmp_path / users)} if users else {}))
    # The import keeps the interpreter to the base directory, so what it needs comes first.
    code = "import subprocess, zorvlicences; subprocess.run(['sh', '-c', 'printf %s \"$OPENSSL_CONF\"; openssl req -help'], check=True)"
    result = subprocess.run([sys.executable, "-c", code], env=env, cwd=tmp_path, capture_output=True, text=True)
    assert (result.returncode, result.stdout) == (0, str(tmp_path / seen) if seen else ""), result.stderr
