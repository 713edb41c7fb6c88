import json
import os

import pytest
import zorvlicences as z
from support import raises, run_python


def results_of(code, *arguments):
    """Settings belong to the process, so each test has its own. The code calls show() with its results."""
    head = "import json, sys, zorvlicences as z; show = lambda *results: print(json.dumps(results))\n"
    return json.loads(run_python(head + code, *arguments).stdout)


def write_ini(path, *lines):
    path.write_text("\n".join(["[global]", *lines]), encoding="utf-8")
    return path


def test_a_new_base_directory_gives_the_defaults_and_reads_nothing(tmp_path):
    ini = write_ini(tmp_path / "zorv-get.ini", "zorvservice_port=1")
    unset, base, name, settings = results_of(
        "unset = z.get_zorv_configfilename(); z.set_zorv_configfilename(sys.argv[2]); z.set_zorv_base_dir(sys.argv[1])\n"
        "show(unset, z.get_zorv_base_dir(), z.get_zorv_configfilename(), z.get_zorvsettings())",
        tmp_path,
        ini,
    )
    assert (unset, base, name) == ("", str(tmp_path), str(ini))
    assert len(settings) == 34 and list(settings)[24] == "ReleasesUrl "
    assert settings["ZorvservicePort"] == 8088 and settings["Tags"] == ["windows"]
    assert settings["public_certs_dir"] == str(tmp_path / "ssl")
    assert len(settings["PeercacheSettings"]) == 19 and settings["PeercacheSettings"]["Options"] == 1944


def test_each_file_starts_from_the_defaults(tmp_path):
    first = write_ini(
        tmp_path / "é.ini",
        "zorvservice_port = many",
        "use_kerberos = Yes",
        "wivu_url = https://é",
        "custom_tags = a, windows",
        "packages_cache_dir = cache",
        "peercache_secret = hush",
        "peercache_server_enable = off",
        'peercache_settings = {"options": ["pcoTryLastPeer"], "Port": 1, "HttpTimeoutMS": 2}',
        "peercache_port = 3",
    )
    second = write_ini(tmp_path / "b.ini", 'peercache_settings = {"Port": 1, "Options": ["unknown"]}')
    loaded, reloaded = results_of(
        "show(*(z.set_zorv_configfilename(path) and z.get_zorvsettings() for path in sys.argv[1:]))", first, second
    )
    for settings, expected, peers in [
        (loaded, [8088, True, "https://é", ["a", " windows", "windows"]], [8 + 64, 3, 2]),
        (reloaded, [8088, False, "", ["windows"]], [1944, 8099, 500]),
    ]:
        assert [settings[key] for key in ("ZorvservicePort", "UseKerberos", "WivuURL", "Tags")] == expected
        assert [settings["PeercacheSettings"][key] for key in ("Options", "Port", "HttpTimeoutMS")] == peers
    assert loaded["PeercacheSettings"]["CachePermPath"] == os.path.join("cache", "permanent")
    assert "hush" not in str(loaded)


def test_bad_arguments_and_files_change_nothing(tmp_path):
    before = z.get_zorvsettings(), z.get_zorv_configfilename()
    damaged = tmp_path / "a.ini"
    damaged.write_text("[global]", encoding="utf-16")
    cases = [
        (z.set_zorv_base_dir, "", "adir can not be empty"),
        (z.set_zorv_base_dir, damaged, "adir does not exist"),
        (z.set_zorv_configfilename, tmp_path / "missing.ini", "config_filename does not exist"),
        (z.set_zorv_configfilename, tmp_path, f"config_filename {tmp_path} is a folder"),
        (z.set_zorv_configfilename, damaged, f"Settings file {damaged} is damaged"),
    ]
    if hasattr(os, "mkfifo"):
        os.mkfifo(tmp_path / "pipe.ini")
        for special in tmp_path / "pipe.ini", "/dev/null":
            cases.append((z.set_zorv_configfilename, special, f"config_filename {special} is a pipe, a device or a socket"))
    for function, argument, message in cases:
        with raises(message):
            function(str(argument))
    assert (z.get_zorvsettings(), z.get_zorv_configfilename()) == before


@pytest.mark.linux_only("Windows has no variable that moves the log folder")
@pytest.mark.parametrize(
    "options, lines",
    [
        ([], []),
        (["-lcritical"], ["ERROR Bad"]),
        (["--loglevel=warning"], ["ERROR Bad"]),
        (["--loglevel=info"], ["ERROR Bad", "info GetSystemCABundlePath:"]),
        (["--loglevel=Debug"], ["ERROR Bad"]),
        *[
            ([option], ["debug Initialization", "ERROR Bad", "+ GetSystemCABundlePath", "info GetSystemCABundlePath:", "-", "debug Finalization"])
            for option in ["-ldebug", "--loglevel=trace"]
        ],
    ],
)
def test_the_loglevel_option(tmp_path, options, lines):
    ini = write_ini(tmp_path / "a.ini", "peercache_settings = {")
    code = "import sys, zorvlicences as z; z.set_zorv_configfilename(sys.argv[1]); z.get_system_cabundle_path()"
    run_python(code, ini, *options, env={"XDG_STATE_HOME": str(tmp_path)})
    # The level, and the first word but of a scope's end, which is its duration.
    written = [" ".join(line.split()[2:3] if line.split()[2] == "-" else line.split()[2:4]) for log in tmp_path.glob("*.log") for line in log.read_text().splitlines()]
    assert written == lines
