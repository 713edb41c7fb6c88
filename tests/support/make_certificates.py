"""make_certificates.py FOLDER: the build runs this to make the tests' certificates with the openssl program.

Each row of CERTIFICATES gives NAME.crt, NAME.key, NAME-chain.crt (with its issuers, but not the root) and
NAME-encrypted.key. "client" and "signer" also come as NAME.p12 and, encrypted with RC2, NAME-old.p12.
"""

import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

PASSWORD = "pass:secret"
VALID = ("20200101000000Z", "20600101000000Z")
PAST = ("20200101000000Z", "20210101000000Z")
CA = "basicConstraints=critical,CA:true\nkeyUsage=keyCertSign,cRLSign"
LOOPBACK = "extendedKeyUsage=serverAuth\nsubjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1"
ELSEWHERE = "extendedKeyUsage=serverAuth\nsubjectAltName=DNS:*.example.test,DNS:example.test"
CODE = "extendedKeyUsage=codeSigning"

# name: (common name, issuer, dates, extensions)
CERTIFICATES = {
    "ca": ("Test Root CA", "ca", VALID, CA),
    "intermediate": ("Test Intermédiaire", "ca", VALID, CA),
    "server": ("localhost", "intermediate", VALID, LOOPBACK),
    "expired-server": ("localhost", "intermediate", PAST, LOOPBACK),
    "wildcard": ("*.example.test", "intermediate", VALID, ELSEWHERE),
    "client": ("Test Client", "ca", VALID, "extendedKeyUsage=clientAuth"),
    "signer": ("Test Signer", "intermediate", VALID, CODE),
    "plain-signer": ("Plain Signer", "intermediate", VALID, ""),
    "expired": ("Expired Signer", "intermediate", PAST, CODE),
    "misissued": ("Misissued Signer", "signer", VALID, CODE),  # its issuer is no authority
    "other-ca": ("Other Root CA", "other-ca", VALID, CA),
    "self-signed": ("Self Signed", "self-signed", VALID, LOOPBACK.replace("serverAuth", "serverAuth,codeSigning")),
    "ec": ("Elliptic", "ca", VALID, "authorityKeyIdentifier=keyid,issuer:always"),
}

AUTHORITY_SETTINGS = """
[ca]
default_ca = authority
[authority]
database = issued/index
serial = issued/serial
new_certs_dir = issued
default_md = sha256
unique_subject = no
policy = policy
[policy]
organizationName = optional
commonName = supplied
"""


def openssl(command, *more):
    result = subprocess.run(["openssl", *command.split(), *more], capture_output=True, text=True)
    if result.returncode:
        sys.exit(result.stderr)


def make_key(name):
    kind = "EC -pkeyopt ec_paramgen_curve:P-256" if name == "ec" else "RSA"
    openssl(f"genpkey -out {name}.key -algorithm {kind}")
    openssl(f"pkey -in {name}.key -aes256 -passout {PASSWORD} -out {name}-encrypted.key")
    subject = f"/O=Tests/CN={CERTIFICATES[name][0]}"
    openssl(f"req -new -utf8 -key {name}.key -out issued/{name}.csr -subj", subject)


def issue(name):
    _, issuer, (start, end), extensions = CERTIFICATES[name]
    Path("issued/extensions").write_text(f"subjectKeyIdentifier=hash\n{extensions}\n")
    signer = "-selfsign" if issuer == name else f"-cert {issuer}.crt"
    openssl(
        f"ca -batch -notext -utf8 -config issued/settings -extfile issued/extensions -keyfile {issuer}.key"
        f" {signer} -startdate {start} -enddate {end} -in issued/{name}.csr -out {name}.crt"
    )
    issuers = "" if CERTIFICATES[issuer][1] == issuer else Path(f"{issuer}-chain.crt").read_text()
    Path(f"{name}-chain.crt").write_text(Path(f"{name}.crt").read_text() + issuers)


def main(folder):
    Path(folder, "issued").mkdir(parents=True, exist_ok=True)
    os.chdir(folder)
    Path("issued/settings").write_text(AUTHORITY_SETTINGS)
    Path("issued/index").write_text("")
    Path("issued/serial").write_text("0A01\n")
    with ThreadPoolExecutor() as pool:
        list(pool.map(make_key, CERTIFICATES))
    for name in CERTIFICATES:
        issue(name)
    for name in "client", "signer":
        export = f"pkcs12 -export -in {name}-chain.crt -inkey {name}.key -passout {PASSWORD}"
        openssl(f"{export} -out {name}.p12")
        openssl(f"{export} -legacy -out {name}-old.p12")


if __name__ == "__main__":
    main(sys.argv[1])
