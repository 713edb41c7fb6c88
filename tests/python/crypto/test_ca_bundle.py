from support import run_python


def test_the_installations_bundles_come_first(tmp_path):
    ask = "import sys, zorvlicences as z; z.set_zorv_base_dir(sys.argv[1]); print(z.get_system_cabundle_path())"
    for bundle in tmp_path / "ssl/server/cacert.pem", tmp_path / "lib/site-packages/certifi/cacert.pem":
        bundle.parent.mkdir(parents=True)
        bundle.touch()
        assert run_python(ask, tmp_path).stdout.strip() == str(bundle)
