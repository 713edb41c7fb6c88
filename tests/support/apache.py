"""Apache behind Negotiate. It answers every request that passes as a login, and says who made it."""

import contextlib
import os
import pathlib
import subprocess
import tempfile

from support.http_servers import free_port, wait_for
from support.kerberos import listens

MODULES = ["mpm_event", "authn_core", "authz_core", "authz_user", "auth_gssapi", "dir", "headers"]

SETTINGS = """
ServerName localhost
Listen 127.0.0.1:{port}
PidFile {folder}/pid
ErrorLog {folder}/errors
DocumentRoot {folder}/root
FallbackResource /answer
<Location />
  AuthType GSSAPI
  GssapiCredStore keytab:{folder}/keytab
  GssapiCredStore rcache:none:
  Require valid-user
  Header set X-User "expr=%{{REMOTE_USER}}"
</Location>
"""


@contextlib.contextmanager
def apache(realm):
    """Gives the server's URL. `realm` is a running KDC that knows HTTP/localhost."""
    with tempfile.TemporaryDirectory() as name:
        folder, port = pathlib.Path(name), free_port()
        (folder / "root").mkdir()
        (folder / "root" / "answer").write_text('{"success": true}')
        (folder / "keytab").write_bytes(realm.keytab.read_bytes())
        (folder / "krb5.conf").write_text(realm.settings.read_text())
        loads = "".join(f"LoadModule {name}_module /usr/lib/apache2/modules/mod_{name}.so\n" for name in MODULES)
        (folder / "settings").write_text(loads + SETTINGS.format(folder=folder, port=port))
        folder.chmod(0o755)  # started by root, it serves as nobody
        command = ["/usr/sbin/apache2", "-X", "-f", folder / "settings"]
        with subprocess.Popen(command, env={**os.environ, "KRB5_CONFIG": str(folder / "krb5.conf")}) as process:
            try:
                wait_for(lambda: process.poll() is not None or listens(port))
                assert process.poll() is None, "Apache does not start"
                yield f"http://localhost:{port}"
            finally:
                process.kill()
