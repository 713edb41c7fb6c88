"""make_executables.py FOLDER: the build runs this to add Windows programs to the folder of the certificates.

For 32 and 64 bits: plain32.exe is unsigned, and signed32.exe is signed by "signer". Both have a version
resource. short-signature.exe has a signature of under 4,000 bytes, and no resource.
accented.exe and accented.msi are signed by accented.pem, whose name is not ASCII; plain.msi is unsigned.
"""

import os
import subprocess
import sys
from pathlib import Path

VERSION_RESOURCE = """
1 VERSIONINFO FILEVERSION 1,2,300,40000 BEGIN
  BLOCK "VarFileInfo" BEGIN VALUE "Translation", 0x40C, 1200 END
  BLOCK "StringFileInfo" BEGIN BLOCK "040C04B0" BEGIN
    VALUE "CompanyName", L"Soci\\x00e9t\\x00e9"
    VALUE "Comments", ""
    VALUE "ProductVersion", "1.2"
  END END
END
"""


def run(command):
    subprocess.run(command.split(), check=True, stdout=subprocess.DEVNULL)


def sign(source, target, identity, description):
    Path(target).unlink(missing_ok=True)
    signer = f"-certs {identity}-chain.crt -key {identity}.key"
    run(f"osslsigncode sign {signer} -n {description} -in {source} -out {target}")


def make_accented():
    subject = ["-utf8", "-subj", "/O=Tests/CN=Société 署名", "-addext", "extendedKeyUsage=codeSigning"]
    subprocess.run([*"openssl req -x509 -key signer.key -days 3650 -out accented.pem".split(), *subject], check=True)
    Path("plain.msi").unlink(missing_ok=True)
    subprocess.run(["msibuild", "plain.msi", "-s", "Test installer"], check=True)
    for source, target in ("plain32.exe", "accented.exe"), ("plain.msi", "accented.msi"):
        Path(target).unlink(missing_ok=True)
        run(f"osslsigncode sign -certs accented.pem -key signer.key -in {source} -out {target}")


def main(folder):
    os.chdir(folder)
    Path("issued/version.rc").write_text(VERSION_RESOURCE)
    Path("issued/start.s").write_text(".globl start\nstart: ret\n")
    for bits, tools in (32, "i686-w64-mingw32"), (64, "x86_64-w64-mingw32"):
        run(f"{tools}-as issued/start.s -o issued/start.o")
        run(f"{tools}-windres --preprocessor=cat issued/version.rc issued/version.o")
        run(f"{tools}-ld -s -e start issued/start.o issued/version.o -o plain{bits}.exe")
        run(f"{tools}-ld -s -e start issued/start.o -o issued/bare.exe")
        sign(f"plain{bits}.exe", f"signed{bits}.exe", "signer", "x" * 2500)
    make_accented()
    sign("issued/bare.exe", "short-signature.exe", "self-signed", "short")


if __name__ == "__main__":
    main(sys.argv[1])
