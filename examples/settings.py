"""Changes a settings file with one configuration of a JSON array, and reads the settings back."""

import json
import pathlib
import tempfile

import zorvlicences as z

with tempfile.TemporaryDirectory() as folder:
    # The base directory decides where the settings file and the other folders lie.
    z.set_zorv_base_dir(folder)
    ini = pathlib.Path(folder, "zorv-get.ini")
    ini.write_text("; kept as it is\n[global]\nrepo_url=https://old.example/zorv\n", encoding="utf-8")

    # Each configuration names itself; its content gives sections and keys to write.
    content = {"global": {"repo_url": "https://repo.example/zorv", "http_proxy": "http://proxy.example:3128"}}
    configurations = [
        {"name": "office", "content": json.dumps({"global": {"repo_url": "https://office.example/zorv"}})},
        {"name": "lan", "content": json.dumps(content)},
    ]
    print("applied:", z.apply_json_config_by_config_name(json.dumps(configurations), "lan", ini_filename=str(ini)))
    print(ini.read_text(encoding="utf-8"))

    z.set_zorv_configfilename(str(ini))
    settings = z.get_zorvsettings()
    print("proxy:", settings["HttpProxy"])
    print("packages cache, by default in the base directory:", settings["PackagesCacheDir"])
