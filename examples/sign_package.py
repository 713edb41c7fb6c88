"""Signs a package folder with a code-signing certificate that the openssl program makes."""

import pathlib
import subprocess
import tempfile

import zorvlicences as z

# The control names the package; these are the fields that installation needs.
CONTROL = """package: example-tool
version: 1.0-1
architecture: all
target_os: windows
maturity: PROD
description: An example
"""

with tempfile.TemporaryDirectory() as temporary:
    folder = pathlib.Path(temporary)
    key, certificate = folder / "signer.key", folder / "signer.crt"
    # A package with setup.py needs a certificate for code signing; others take any.
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-days", "30", "-subj", "/CN=Example Signer",
         "-addext", "extendedKeyUsage=codeSigning", "-keyout", key, "-out", certificate, "-passout", "pass:secret"],
        check=True, capture_output=True,
    )
    sources = folder / "example-tool"
    (sources / "ZORV").mkdir(parents=True)
    (sources / "ZORV" / "control").write_text(CONTROL, encoding="utf-8")
    (sources / "setup.py").write_text("def install():\n    print('installing')\n", encoding="utf-8")

    # The key may be a PEM file, encrypted or not, or the certificate's own PKCS#12 file (then given twice).
    signature = z.sign_package(str(sources), str(certificate), str(key), "secret")
    print("manifest signature:", signature[:40] + "...")
    control = (sources / "ZORV" / "control").read_text(encoding="utf-8")
    print("\n".join(line for line in control.splitlines() if line.startswith(("package", "signer", "signature_date"))))
    print("files:", sorted(str(path.relative_to(sources)) for path in (sources / "ZORV").iterdir()))
