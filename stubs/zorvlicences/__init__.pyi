"""Native services for software deployment and inventory.

These stubs are the API reference: where a function's own __doc__ differs, the stub is right.
The submodules are attributes: reach them by "from zorvlicences import pyldap".
"""

from collections.abc import Callable, Sequence
from typing import Any, Final, Self, TypeAlias

from . import openidconnect as openidconnect
from . import pyldap as pyldap
from . import zorvmemcache as zorvmemcache
from . import zorvwua as zorvwua

# A str stands for its UTF-8 bytes.
_Data: TypeAlias = str | bytes | bytearray | memoryview

__version__: Final[str]

# The interpreter

def libpython_path() -> str:
    """The file that holds the running interpreter."""
def sys_argv() -> list[str]:
    """The interpreter's command-line arguments."""
def sys_path() -> list[str]:
    """The module search path, from which the import removes what lies outside the installation."""

# Settings

def get_zorv_base_dir() -> str:
    """The installation's folder."""
def set_zorv_base_dir(adir: str) -> None:
    """Changes the installation's folder for the whole process. It must exist."""
def get_zorv_configfilename() -> str:
    """The path of the settings file."""
def set_zorv_configfilename(config_filename: str = ...) -> str:
    """Resets the settings, loads [global] of this file (by default the current one) and gives its path."""
def get_zorvsettings() -> dict[str, Any]:
    """A copy of the settings in force."""

# JSON configurations

def apply_json_config_by_config_name(
    json_config_data: _Data, config_name: str | None = None, check_hash: str | None = None,
    cleanup_config: bool = False, ini_filename: str | None = None,
) -> bool:
    """Writes one configuration of a JSON array into an ini file. Raises without config_name."""
def install_json_config(json_config_data: _Data, config_name: str | None = None, priority: int = -1) -> str:
    """Installs a configuration and its certificates. Gives its path; "" when nothing was written, for want of a
    name or because the file could not be written (the log says why): the earlier one is then still there."""
def install_json_config_certificates(
    json_config_data: _Data, config_name: str | None = None, authorized_certs_dir: str | None = None,
) -> list[str]:
    """Writes a configuration's certificates and gives their paths. Raises without config_name."""
def remove_json_config(config_name: str) -> list[str]:
    """Deletes a configuration and its certificates, and gives the deleted paths."""

# Text and expressions

def snakecase(s: str, /) -> str:
    """The text in snake_case."""
def make_valid_package_name(s: str, /) -> str:
    """The text reduced to what a package name may hold."""
def remove_accents(s: str, /) -> str:
    """The text with plain letters for the accented ones."""
def is_safe_filename(s: str, /) -> bool:
    """Whether the name stays inside the folder that it is joined to. The empty name does."""
def kb(size: int, nospace: bool = False) -> str:
    """A count of bytes as a short text with its unit."""
def evaluate(expression: str, vars: dict[str, Any] | None = None) -> int | float | str | bool | None:
    """Evaluates an expression (docs/expressions.md). The case of a variable's name does not matter."""
def re_find(pattern: str, astring: str) -> list[str] | None:
    """The groups of the first match; None when there is no match."""
def re_match(pattern: str, astring: str) -> bool:
    """Whether the pattern is found anywhere in the text."""

# JSON

def zorvjsonloads(json: _Data, /) -> dict[str, Any] | list[Any]:
    """Parses a JSON object or array. Anything else raises."""
def zorvjsondumps(data: Any, /) -> str:
    """Compact JSON. An object of another type is written through its as_dict() or its str()."""
def jsonresultsloads(json: _Data, /) -> list[dict[str, Any]] | None:
    """Records from the columnar form {"fieldCount":...}; None for any other text."""
def jsonresultsdumps(data: list[dict[str, Any]], /) -> str:
    """The columnar form of records, which must have the same keys in the same order."""

# Templates

def get_template_filenames(
    base_template_names: list[str] | str, application_name: str | None = None, subdir: str | None = None,
    only_existing: bool = False,
) -> list[str]:
    """The places where each template is looked for, the best first."""
def render_mustache(template: str, data: Any, escape_for_html: bool = False, application_name: str = "") -> str:
    """Renders with helpers and partials (docs/templates.md). Without escape_for_html, only {{{x}}} escapes."""

# Random texts and identifiers

def random_password(plen: int = 64) -> str:
    """A random password of plen characters."""
def random_ident(plen: int = 64) -> str:
    """A random identifier of plen characters."""
def make_monotonic_id(appid: int = 100) -> int:
    """An identifier that grows with time. appid must lie between 0 and 65535, else ValueError."""
def get_monotonic_stats() -> dict[str, int]:
    """The generator's Identifier, ComputedCount, Collisions and LastUnixCreateTime."""
def check_password_complexity(password: str, complex: bool) -> str | None:
    """None for a good password, else the first rule that it breaks."""

# AES

def encrypt_aes_pkcs7(
    data: _Data, key: _Data, iv: _Data = ..., salt: str | None = "qelm", round: int = 10000,
) -> bytes:
    """AES-CBC with PKCS#7 padding. key is a password, from which salt and round derive the key."""
def decrypt_aes_pkcs7(
    data: _Data, key: _Data, iv: _Data = ..., salt: str | None = "qelm", round: int = 10000,
) -> bytes:
    """Undoes encrypt_aes_pkcs7 with the same arguments. iv may be left out, but cannot be None."""
def encrypt_aes_cbc(data: _Data, key: _Data, iv: _Data = ...) -> bytes:
    """AES-CBC with ciphertext stealing. key has 16, 24 or 32 bytes, and data 16 at least."""
def decrypt_aes_cbc(data: _Data, key: _Data, iv: _Data = ...) -> bytes:
    """Undoes encrypt_aes_cbc with the same arguments. iv may be left out, but cannot be None."""

# RSA and certificates

def rsa_sign(rsakeypem: _Data, password: _Data, data: _Data, /) -> bytes:
    """The SHA-256 signature in Base64. A wrong key or password raises ValueError."""
def rsa_verify(data: _Data, signature: _Data, certpem: _Data, /) -> bool:
    """Checks a Base64 signature against the certificate's key."""
def rsa_encrypt(data: _Data, certpem: _Data, /) -> bytes:
    """Encrypts for the certificate's key."""
def rsa_decrypt(data: _Data, rsakeypem: _Data, password: str | bytes | None = None, /) -> bytes:
    """Undoes rsa_encrypt with the private key."""
def x509_fingerprint(pem: _Data, md: str = "sha1") -> str:
    """The certificate's fingerprint in hexadecimal. md is "sha1" or "sha256"."""
def get_code_signing_hyx_pem() -> bytes:
    """The HYX code-signing certificate, as PEM."""
def get_system_cabundle_path() -> str:
    """The path of a PEM file of the trusted authorities."""

# A server's certificates

def get_peer_cert_chain_from_server(
    url: str, server_ssl_dir: str, http_proxy: str | None = None, fail_if_exists: bool = False,
) -> str:
    """Saves the certificates that the server shows into server_ssl_dir, and gives the file's path."""
def get_server_ca(url: str, http_proxy: str | None = None) -> str | None:
    """The authority behind the server's certificate, as PEM; None when none is found."""
def get_stripped_down_server_ca_bundle_path(
    url: str, http_proxy: str | None = None, max_age_secs: int = 3600, ca_bundle_path: str | None = None,
) -> str:
    """A cached bundle with just the server's trusted issuer, which loads faster than the whole one."""
def clear_stripped_down_ca_cache(force: bool = False) -> bool:
    """Deletes those bundles; without force, not those of the last ten seconds. False if one resists."""

# Signed JSON and packages

def serialize_for_signature(data: str, /) -> bytes:
    """The form of a JSON text that its signature covers."""
def sign_json_data(
    json_data: _Data, key_pem: _Data, key_pwd: str | None = None, cert_pem: _Data = "",
    include_signer_certificates: bool = True, signature_date: str | None = None,
    join_signed_attributes: bool = False,
) -> str:
    """The JSON object with its signature added. Without signature_date it is dated now."""
def verify_json_data(json_data: _Data, certpem: _Data, /) -> bool:
    """True, or raises with the reason. The certificates' dates are not checked."""
def sign_package(
    package_filename: str, certificate_path: str, private_key_path: str, keypassword: str,
    keep_signature_date: bool = False, excludes_full: list[str] | None = None,
    excludes: list[str] | None = None,
) -> str:
    """Signs a package in place and gives the signature in Base64. A file named after its MD5 is renamed."""
def edit_zorv_sources(sources_dir: str, editor_for_packages: str = "") -> str:
    """Opens a package's sources, without waiting. Gives the command line, or the folder if no editor is named."""

# Executables

def stuff_exe_certificate(filename: _Data, stuffed_filename: _Data, data: _Data, /) -> bool:
    """Writes a copy of a signed executable that carries data in its signature. True, or raises."""
def get_exe_certificate_stuff(exefilename: _Data, /) -> bytes:
    """The data that an executable carries; empty when it has none or is not signed."""
def get_exe_config_descriptions(exefilename: _Data, /) -> list[str]:
    """The descriptions of the JSON configurations that an executable carries."""
def get_pefile_properties(exe_filename: str) -> dict[str, Any]:
    """Architecture, version and version strings; empty for a file without a version resource."""
def check_exe_signing_certificate(exe_filename: str) -> tuple[str, str]:
    """The signer's name and thumbprint. Raises unless Windows trusts the signature."""
def check_msi_signature(msi_filename: str) -> tuple[str, str]:
    """The signer's name and thumbprint. Raises unless the installer is signed and intact."""

# Archives

def unzip(
    zipfn: str, target: str | None = None, filenames: list[str] | None = None,
    extract_with_full_paths: bool = True,
) -> list[str]:
    """Extracts what fits the masks in filenames, by default into the current folder. Gives the paths."""
def sevenzip_extract_all(file_to_extract: str, target: str = "", sevenzip_dll_path: str = "") -> None:
    """Extracts with 7-Zip into an existing target, by default into a folder named after the archive."""
def sz_extract_all(file_to_extract: str, target: str = "", sevenzip_dll_path: str = "") -> None:
    """Another name for sevenzip_extract_all."""

# The machine

def uptime() -> int:
    """Seconds since the machine started."""
def bootup_time_utc() -> int:
    """When the machine started, in Unix milliseconds."""
def has_rebooted(last_bootup_time: int, /) -> bool:
    """Whether an earlier bootup_time_utc() is more than five seconds from the present one."""
def is_waiting_for_reboot() -> list[str]:
    """The signs that a restart is due; empty when none is."""
def cpu_infos_text() -> str:
    """The processors, in one line."""
def system_infos_summary() -> dict[str, Any]:
    """Current figures of processor, memory, disk, user and host."""
def get_bios_infos() -> dict[str, Any]:
    """The few SMBIOS texts that identify the machine. Needs an administrator's rights."""
def get_dmi_infos() -> dict[str, Any]:
    """The decoded SMBIOS tables. Raises when they cannot be read."""
def get_battery_infos(idx: int = -1) -> list[dict[str, Any]]:
    """Every battery, or for an index a list of one, with empty fields when there is no such battery."""
def wmi_query(
    wmi_class: str, property_names: list[str] | None = None, query: str | None = None,
    namespace: str | None = "root\\CIMV2",
) -> list[dict[str, Any]]:
    """Instances of a WMI class. query is the whole clause, neither quoted nor checked. Windows only."""
def wmi_get(
    wmi_class: str, filter: dict[str, Any] | None = None, namespace: str | None = "root\\CIMV2",
) -> list[dict[str, Any]]:
    """The instances that have all the filter's values. Windows only."""
def get_djoin_infos(filename: str = "", base64: str = "") -> dict[str, dict[str, Any]]:
    """Decodes an offline domain join, given one way or the other. The result holds the machine's password."""

# The desktop (Windows only)

def pin_to_taskbar(program_path: str) -> None:
    """Pins a program, which must exist."""
def unpin_from_taskbar(program_path: str) -> None:
    """Unpins a program, which must exist."""
def list_taskbar_pins() -> list[tuple[str, str]]:
    """The name and the link's path of each pin."""
def power_manage_request(reason: str, request_type: int = 0) -> PyPowerRequest:
    """Keeps awake, from now on: 0 the display, 1 the system, 2 away mode, 3 this process."""

class PyPowerRequest:
    """A power request, which ends with its "with" block or its last reference."""

    def __init__(self, *args: object, **kwargs: object) -> None:
        """Ignores its arguments: an object made so holds no request, as only power_manage_request makes one."""
    def __enter__(self) -> Self:
        """The request itself, which is in force already."""
    def __exit__(self, exc_type: Any = None, exc_value: Any = None, exc_traceback: Any = None) -> None:
        """Ends the request."""

# Network addresses

def get_mac_addresses(up_and_down: bool = False, flush_cache: bool = True) -> list[dict[str, Any]]:
    """The network adapters; those that are down only with up_and_down."""
def get_main_mac_address(
    interface_name: str = "", filter: int = 0, up_and_down: bool = False, flush_cache: bool = True,
) -> dict[str, Any] | None:
    """The adapter of that name, or else the best one that the bits of filter allow."""
def get_ip_addresses(kind: int = 0) -> list[str]:
    """kind: 0 any, 1 IPv4, 2 IPv6; of IPv4, 3 public, 4 private, 5 DHCP, 6 DHCP public, 7 DHCP private."""
def get_local_ip_address(remote: str) -> str:
    """The address from which this machine reaches remote."""
def interfaces_cache_flush() -> None:
    """Forgets the cached adapters and addresses."""

# Downloads

def zorvwget(
    url: str, target: str = "", http_proxy: str | None = None, connect_timeout: int = -1,
    download_timeout: int = -1, verify_cert: str | bool | None = None, cert: Sequence[str] | None = None,
    resume: bool = True, hashhexa: str = "", cache_dir: str | None = None, limit_bandwidth: int = 0,
    use_peer_cache: bool = True, progress_callback: Callable[[int, int, int, str], object] | None = None,
    stats: list[dict[str, Any]] | None = None, bearer_token: str | None = None,
    try_local_peercache: bool = False,
) -> str | None:
    """Downloads a file (docs/downloads.md) and gives its path. Raises, but a failed "file:" copy gives None.

    connect_timeout is in milliseconds (by default a minute), limit_bandwidth in megabytes a second. cert is
    (certificate, key, password). progress_callback gets (received, total, speed, url). download_timeout,
    resume and cache_dir have no effect.
    """
def set_wget_audit_callback(callback: Callable[[str, str, str, int, int, int], object] | None) -> None:
    """Reports downloads as (source_type, source, url, received, start, end). None ends that."""

# The peer cache

def peercache_init(host_uuid: str, inifilename: str, secret: str = ..., interface_name: str = ...) -> bool:
    """Sets the peer cache up from a settings file, which secret and interface_name override. Gives True."""
def peercache_start() -> bool:
    """Starts it now, and tells whether it runs. Raises before peercache_init."""
def peercache_set_secret(secret: str) -> bool | None:
    """Sets the secret, in hexadecimal, and restarts a running cache; None when none runs."""
def peercache_status() -> dict[str, Any] | None:
    """Its "running", "settings" and "interface"; None when it is not set up."""
def peercache_free() -> bool:
    """Ends the peer cache. False when it was not set up."""
def localpeercache_args(
    url: str, hash: str, ca_certificate_file: str | bool | None = ..., certificate_file: str | None = None,
    private_key_file: str | None = None, ignore_certificate_errors: bool = True,
    http_proxy: str | None = None, bearer_token: str | None = None,
) -> dict[str, str] | None:
    """The "direct_uri" and "direct_bearer" that fetch url through the local cache; None without a cache.

    The server's certificate is NOT checked by default. ca_certificate_file (a path, or whether to check)
    overrides ignore_certificate_errors.
    """

# The management server

# Values of login_method.
zlmAuto: Final = 0
zlmPassword: Final = 1
zlmSessionKerberos: Final = 2
zlmKerberos: Final = 3
zlmOAuth2: Final = 4
zlmToken: Final = 5
zlmX509: Final = 6

def zorvserver_login(
    config_filename: str, user: str, password: str | None = None, cert: Sequence[str] | None = None,
    login_token: str | None = None, get_token: bool = False, get_acls: bool = False,
    otp_code: str | None = None, login_method: int = zlmAuto,
) -> dict[str, Any]:
    """Logs in, or raises. cert is (certificate, key, password). The result is an auth_context: keep it secret."""
def zorvserver_logout(config_filename: str) -> bool:
    """Ends this process's session with the server. Gives True."""
def zorvserver_request(
    config_filename: str, action: str, method: str = "", data: _Data | None = None,
    auth_context: dict[str, Any] | None = None, user: str | None = None, password: str | None = None,
    try_kerberos: bool = False, additional_headers: str = "", use_ssl_auth: bool = True,
    token: str | None = None,
) -> dict[str, Any]:
    """Gives content, http_status, headers and size. GET by default, POST with data. token needs auth_context."""

# The local service

def zorv_local_login(user: str, password: str | None = None, timeoutms: int = -1) -> dict[str, Any]:
    """Gives the user's "token" and "groups". timeoutms has no effect."""
def zorv_local_json_get(
    action: str, authtoken: str | None = None, user: str | None = None, password: str | None = None,
    timeoutms: int = -1, data: str | None = None,
) -> dict[str, Any] | list[Any] | str:
    """The answer, parsed if it is a JSON object or array. Without authtoken it gets a token first."""

# Signing in

def compute_negotiate_server_authenticate_header(
    keytab_path: str | None, input_headers: str | None,
) -> dict[str, str] | None:
    """Accepts "Authorization: Negotiate". Gives auth_user and www_authenticate; None when it is refused."""
def klist(keytab_path: str | None) -> list[dict[str, Any]]:
    """The entries of a keytab, with their secret keys."""
def listen_oidc_code_state(port: int = 8095, timeout: int = 60) -> str:
    """Waits on loopback for an OpenID Connect code and gives it. Raises after timeout seconds."""
def jwt_unsafe_parse(token: str | None) -> dict[str, Any]:
    """A token's claims. Its signature is NOT checked."""
def totp_generate_secret(secret_len: int = 20) -> str:
    """A random secret for one-time passwords, in Base32."""
def totp_build_register_url(issuer: str, account_name: str, secret: str) -> str:
    """The otpauth: URL for an authenticator. It holds the secret."""
def totp_calculate(secret: str, counter: int = -1) -> int:
    """The code of a time step, by default the present one."""
def totp_validate(secret: str, token: int, window_size: int = 1, timestamp: int = -1) -> bool:
    """Whether the code fits within window_size steps of timestamp (Unix seconds, by default now)."""
def build_qrcode_console(data: str, TT: Any = "", TF: Any = "", FT: Any = "", FF: Any = "") -> list[list[Any]]:
    """Rows of the given cells. A cell stands for an upper and a lower module: T is dark, F light."""
def build_qrcode_png(data: str, size: int = 6) -> bytes:
    """A QR code as PNG, with size pixels to a module."""
