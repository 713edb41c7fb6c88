#include "module/functions.h"

namespace zorv {
namespace {

constexpr char kLoadError[] = "Error loading json data: ";
constexpr char kDumpError[] = "Error dumping to json data:";
constexpr char kStuffError[] = "Error stuffing exe: ";
constexpr char kGetStuffError[] = "Error getting stuff from exe: ";
constexpr char kRenderError[] = "Error rendering mustache:";
constexpr char kEvaluateError[] = "Error evaluating expression: ";

// clang-format off
const PyMethodDef kFunctions[] = {
    Positional<py::SerializeForSignature>("serialize_for_signature",
        "serialize_for_signature(data:str)->str\r\n"
        "Returns json serialized data from json data"),
    NoArguments<py::GetCodeSigningHyxPem>("get_code_signing_hyx_pem",
        "get_code_signing_hyx_pem()-> str\r\n"
        "Returns PEM X509 Code signing certificate for HYX"),
    Keywords<py::GetPeerCertChainFromServer>("get_peer_cert_chain_from_server",
        "get_peer_cert_chain_from_server(url: str, server_ssl_dir: str, proxy: str=None, "
        "fail_if_exists:bool=false) -> str\r\n\r\n"
        "Returns:\r\n"
        "    str: path to server certificate in server_ssl_dir"),
    Keywords<py::GetStrippedDownServerCaBundlePath>("get_stripped_down_server_ca_bundle_path",
        "get_stripped_down_server_ca_bundle_path(url: str, proxy: str=None, max_age_secs:int=3600, "
        "ca_bundle_path:str=None) -> str\r\n"
        "Build a temporary CA file for openssl with the trusted issuer of server in Url, \r\n"
        "using intermediate certificates provided by server tls and trusted CACert.pem file\r\n"
        "Cache lifetime is 1 hour.\r\n"
        "This is to speed up openssl 3 https connection when verify_cert is True.\r\n"
        "Openssl is very slow to process the whole cacert.pem file.\r\n\r\n"
        "Returns:\r\n"
        "    str: path to cached ca file containing trusted cert"),
    Keywords<py::GetServerCa>("get_server_ca",
        "get_server_ca(url: str, proxy: str=None) -> str\r\n\r\n"
        "Returns:\r\n"
        "    str: PEM encoded X509 server CA certificate issuer"),
    Keywords<py::ClearStrippedDownCaCache>("clear_stripped_down_ca_cache",
        "clear_stripped_down_ca_cache(force: bool=False)->bool"),
    Positional<py::RsaSign>("rsa_sign",
        "rsa_sign(rsakeypem: bytes, password:bytes, data: bytes)->bytes\r\n"
        "return base64encoded sha256 RSA signature of data"),
    Positional<py::RsaVerify>("rsa_verify",
        "rsa_verify(data: bytes, signature: bytes, certpem:bytes)->bool\r\n"
        "Verify a base64 encoded signature against data and public key in X509 certificate"),
    Positional<py::RsaDecrypt>("rsa_decrypt",
        "rsa_decrypt(data: bytes, rsakeypem: bytes, password:bytes=None)->bytes\r\n"
        "Decrypt data with  private key and returns clear text data"),
    Positional<py::RsaEncrypt>("rsa_encrypt",
        "rsa_encrypt(data: bytes, certpem:bytes)->bytes\r\n"
        "Returns encrypted data with public key in X509 certificate"),
    Keywords<py::X509Fingerprint>("x509_fingerprint",
        "x509_fingerprint(pem:bytes, md:str=\"sha1\") -> str\r\n"
        "  Returns hex encoded X509 certificate fingerprint for message digest md (sha1, sha256)"),
    Keywords<py::EncryptAesPkcs7>("encrypt_aes_pkcs7",
        "encrypt_aes_pkcs7(data, key: bytes, iv: bytes=None, salt: str=\"qelm\", round:int=10000) -> "
        "bytes\r\n"
        " encrypt data with AES CBC algorithm and Pkcs#7 message padding"),
    Keywords<py::DecryptAesPkcs7>("decrypt_aes_pkcs7",
        "decrypt_aes_pkcs7(data, key: bytes, iv: bytes=None, salt: str=\"qelm\", round:int=10000) -> "
        "bytes\r\n"
        " decrypt data with AES CBC algorithm and Pkcs#7 message padding"),
    Keywords<py::EncryptAesCbc>("encrypt_aes_cbc",
        "encrypt_aes_cbc(data, key: bytes, iv: bytes=None) -> bytes\r\n"
        " encrypt data with AES CBC CTS algorithm"),
    Keywords<py::DecryptAesCbc>("decrypt_aes_cbc",
        "decrypt_aes_cbc(data, key: bytes, iv: bytes=None) -> bytes\r\n"
        " decrypt data with AES CBC CTS algorithm"),
    Keywords<py::Unzip>("unzip",
        "unzip(zipfn: str, target: Optional[str] = None, filenames: List[str] = None, "
        "extract_with_full_paths: bool = True): List[str]\r\n"
        " Unzip file"),
    Keywords<py::RandomPassword>("random_password", "random_password(plen: int=64) -> str"),
    Keywords<py::RandomIdent>("random_ident", "random_ident(plen: int=64) -> str"),
    Keywords<py::MakeMonotonicId>("make_monotonic_id", "make_monotonic_id(appid: int=100) -> int"),
    NoArguments<py::GetMonotonicStats>("get_monotonic_stats", "get_monotonic_stats() -> Dict"),
    NoArguments<py::CpuInfosText>("cpu_infos_text",
        "cpu_infos_text() -> str\r\n"
        "Return description of CPU like '4 x Intel(R) Core(TM) i5-7300U CPU @ 2.60GHz [3MB]'"),
    NoArguments<py::SystemInfosSummary>("system_infos_summary",
        "system_infos_summary() -> Dict\r\n\r\n"
        "Returns current system metrics. cpu, mem, user, host, disk"),
    Keywords<py::WmiQuery>("wmi_query",
        "wmi_query(wmi_class:str, property_names:List[str]=None, query: str=None, namespace: "
        "str=\"root\\CIMV2\") -> List[Dict]\r\n"
        "Query WMI class using query."),
    Keywords<py::WmiGet>("wmi_get",
        "wmi_get(wmi_class:str, filter:Dict[str,Any]=None, namespace: str=\"root\\CIMV2\") -> Dict\r\n"
        "Get WMI an object using {k=v} query."),
    NoArguments<py::GetBiosInfos>("get_bios_infos",
        "get_bios_infos()->Dict\r\n"
        "Return a dict SM Bios informations. Needs to be root/admin"),
    NoArguments<py::GetDmiInfos>("get_dmi_infos",
        "get_dmi_infos()->Dict\r\n"
        "Return a dict with all decoded Bios informations. Needs to be root/admin"),
    Keywords<py::GetBatteryInfos>("get_battery_infos",
        "get_battery_infos(idx:int)->dict\r\n"
        "Informations on battery.\r\n"
        "  Args:\r\n"
        "    idx (int): battery index\r\n"
        "  Returns:\r\n"
        "     dict"),
    Keywords<py::GetDjoinInfos>("get_djoin_infos",
        "get_djoin_infos(filename: str, base64: str = None)->dict\r\n"
        "Informations on a djoin base64 file.\r\n"
        "Args:\r\n"
        "    filename (str): filename containing the djoin in base64 format. Exclusive with base64.\r\n"
        "    base64 (str): base64 string of the djoin. Exclusive with filename.\r\n"
        "Returns:\r\n"
        "    dict\r\n"),
    Keywords<py::CheckPasswordComplexity>("check_password_complexity",
        "check_password_complexity(password: str, complex: boolean) -> boolean"),
    Keywords<py::SignJsonData>("sign_json_data",
        "sign_json_data(json_data:str, key_pem:str, key_pwd:str=None, cert_pem:str=None, "
        "include_signer_certificates:bool=True, signature_date:str=None, join_signed_attributes:bool=True) "
        "-> str"),
    Positional<py::VerifyJsonData>("verify_json_data",
        "verify_json_data(jsondatat:str, certpem:str)->bool\r\n"
        "Raises an exception if verification fails"),
    Positional<py::StuffExeCertificate, kStuffError>("stuff_exe_certificate",
        "stuff_exe_certificate(filename:str, stuffed_filename:str, data:bytes)->bool"),
    Positional<py::GetExeCertificateStuff, kGetStuffError>("get_exe_certificate_stuff",
        "get_exe_certificate_stuff(exefilename:str) -> bytes"),
    Positional<py::GetExeConfigDescriptions, kGetStuffError>("get_exe_config_descriptions",
        "get_exe_certificate_stuff(exefilename:str) -> bytes"),
    Keywords<py::GetPefileProperties>("get_pefile_properties",
        "get_pefile_properties(exe_filename: str) -> dict"),
    NoArguments<py::GetSystemCabundlePath>("get_system_cabundle_path",
        "get_system_cabundle_path() -> str\r\n"
        "Returns the path to CA certificates pem file.\r\n"
        "By default, use <zorv>/lib/site-packages/certifi/cacert.pem if it exists.\r\n"
        "else, on windows,  extract system ROOT+CA certificates and stores them\r\n"
        "  in file <localuserappdata>/.certifi/system-cacert.pem as Pem encoded data.\r\n"
        "On Linux, returns /etc/ssl/certs/ca-certificates.crt or /etc/pki/tls/certs/ca-bundle.crt\r\n\r\n"
        "Returns:\r\n"
        "  str: full path to the Pem file"),
    Keywords<py::ApplyJsonConfigByConfigName>("apply_json_config_by_config_name",
        "apply_json_config_by_config_name(json_config_data:str, config_name:str=None, check_hash: str=None;"
        " cleanup_config: bool=False, ini_filename:str=None) -> bool"),
    Keywords<py::InstallJsonConfigCertificates>("install_json_config_certificates",
        "install_json_config_certificates(json_config_data: str, config_name:str=None, "
        "authorized_certs_dir:str=None) -> List[str]"),
    Keywords<py::InstallJsonConfig>("install_json_config",
        "install_json_config(json_config_data: str, config_name:str=None, priority:int=None) -> str\r\n"
        "install the json config file and embedded certificates"),
    Keywords<py::RemoveJsonConfig>("remove_json_config",
        "remove_json_config(config_name:str=None) -> str\r\n"
        "remove the json config file and associated certificates"),
    NoArguments<py::Uptime>("uptime",
        "uptime -> integer\r\n"
        "Returns system uptime in seconds"),
    NoArguments<py::BootupTimeUtc>("bootup_time_utc",
        "bootup_time_utc()->int\r\n"
        "Returns last boot time in Unix milliseconds"),
    Positional<py::HasRebooted>("has_rebooted",
        "has_rebooted(last_bootup_time:int)->bool\r\n"
        "Returns True if system has rebooted, ie supplied last_bootup_time is different from current one "
        "for more than 5 secs"),
    NoArguments<py::IsWaitingForReboot>("is_waiting_for_reboot",
        "is_waiting_for_reboot()->List\r\n"
        "Returns List of reasons if system needs reboot. Empty List if reboot is not needed"),
    Keywords<py::ZorvserverLogin>("zorvserver_login",
        "zorvserver_login(config_filename:str, user:str, password:str=None, cert:tuple=None, login_token: "
        "str=None, get_token: bool=False, get_acls: bool=False, otp_code:str=None, login_method=0) -> dict"),
    Keywords<py::ZorvserverLogout>("zorvserver_logout", "zorvserver_logout(config_filename:str) -> bool"),
    Keywords<py::ZorvserverRequest>("zorvserver_request",
        "zorvserver_request(config_filename, action:str, method:str=\"GET\", data:str=None, "
        "auth_context:dict=None, user:str=None, password:str=None, try_kerberos:bool=False, "
        "additional_headers:str=None, use_ssl_auth:bool=True, token: str=None) -> dict"),
    Keywords<py::ComputeNegotiateServerAuthenticateHeader>("compute_negotiate_server_authenticate_header",
        "compute_negotiate_server_authenticate_header(keytab_path:str, "
        "input_headers:str)->Dict[str,str]\r\n"
        " parse HTTP input headers and perform Negotiate/Kerberos authentication\r\n"
        "  - will identify 'Authorization: Negotiate <base64 encoding>' HTTP header\r\n"
        "  - assuming a simple two-way Negotiate/Kerberos handshake\r\n"
        " Returns Dict: {auth_user, www_authenticate} or None on error"),
    Keywords<py::Klist>("klist",
        "klist(keytab_path:str)->List[Dict[str,str]]\r\n"
        " parse a keytab\r\n"
        " Returns List of keytab entries"),
    Keywords<py::SignPackage>("sign_package",
        "sign_package(package_filename,certificate_path,private_key_path,keypassword,keep_signature_date,excludes_full,excludes)"
        " -> str"),
    Keywords<py::EditZorvSources>("edit_zorv_sources",
        "edit_zorv_sources(sources_dir: str, editor_for_packages: str=')"),
    Keywords<py::CheckExeSigningCertificate>("check_exe_signing_certificate",
        "check_exe_signing_certificate(exe_filename: str) -> tuple(str,str)"),
    Keywords<py::CheckMsiSignature>("check_msi_signature",
        "check_msi_signature(msi_filename: str) -> tuple(str,str)"),
    Keywords<py::ZorvLocalLogin>("zorv_local_login",
        "zorv_local_login(user, password: str, timeoutms:int =-1 ) -> str"),
    Keywords<py::ZorvLocalJsonGet>("zorv_local_json_get",
        "zorv_local_json_get(action:str, authtoken=', user=', password=', timeoutms:int =-1, data:str=None)"
        " -> dict"),
    NoArguments<py::GetZorvBaseDir>("get_zorv_base_dir", "get_zorv_base_dir()-> str"),
    Keywords<py::SetZorvBaseDir>("set_zorv_base_dir", "set_zorv_base_dir(adir: str)"),
    NoArguments<py::GetZorvConfigfilename>("get_zorv_configfilename", "get_zorv_configfilename()-> str"),
    Keywords<py::SetZorvConfigfilename>("set_zorv_configfilename",
        "set_zorv_configfilename(adir: str)\r\n"
        "Initialize the internal zorvsettings to defaults and load them with this config inifile and "
        "section [global]"),
    NoArguments<py::GetZorvsettings>("get_zorvsettings", "get_zorvsettings()-> Dict"),
    Keywords<py::Zorvwget>("zorvwget",
        "zorvwget(url:str, target:str=None, http_proxy=None, connect_timeout:int=10, "
        "download_timeout:int=None, verify_cert:str=None, cert:list=None, resume:bool=True, "
        "hashhexa:str=None, cache_dir:str=None, limit_bandwidth:int=None, use_peer_cache:bool=True, "
        "progress_callback:[Callable[[received:int, total:int, speed, url:str],bool]]=None, stats: "
        "list=None, bearer_token:str=None, try_local_peercache: bool=False ) -> str"),
    Keywords<py::LocalpeercacheArgs>("localpeercache_args",
        "localpeercache_args(url:str, hash:str, ca_certificate_file, certificate_file, private_key_file, "
        "ignore_certificate_errors: bool=True, http_proxy:str=None, bearer_token:str=None)->Dict\r\n"
        "Get Local URL and bearer token to trigger download of file pointed by url\r\n"
        "And set downloader ca and ssl auth for peercache download.\r\n"
        "Returns\r\n"
        "   Dict[str,str] of kind {\"direct_uri\": \"https://192.0.2.10:8099/https/example.com/file.zip\", "
        "\"direct_bearer\": \"Authorization: Bearer ...\"}"),
    Keywords<py::SetWgetAuditCallback>("set_wget_audit_callback",
        "set_wget_audit_callback(callback: Callable[[source_type, source, url:str, total_downloaded, "
        "startime, endtime: int], None]) -> None"),
    Keywords<py::PeercacheInit>("peercache_init",
        "peercache_init(host_uuid, inifilename, secret, interface_name: str)->bool"),
    NoArguments<py::PeercacheStatus>("peercache_status", "peercache_status() -> dict"),
    NoArguments<py::PeercacheStart>("peercache_start", "peercache_start() -> bool"),
    Keywords<py::PeercacheSetSecret>("peercache_set_secret", "peercache_set_secret(secret: str)"),
    NoArguments<py::PeercacheFree>("peercache_free", "peercache_free()"),
    NoArguments<py::InterfacesCacheFlush>("interfaces_cache_flush",
        "interfaces_cache_flush()\r\n"
        "Clear the internal network interfaces cache"),
    Keywords<py::GetMacAddresses>("get_mac_addresses",
        "get_mac_addresses(up_and_down: bool, flush_cache:bool=True) -> list[dict]"),
    Keywords<py::GetMainMacAddress>("get_main_mac_address",
        "get_main_mac_address(interface_name: str, filter: int, flush_cache:bool=True) -> dict"),
    Keywords<py::GetLocalIpAddress>("get_local_ip_address", "get_local_ip_address(remote: str)->str"),
    Keywords<py::GetIpAddresses>("get_ip_addresses",
        "get_ip_addresses(kind:int=0) -> list[str]\r\n"
        "  tiaAny  = 0\r\n"
        "  tiaIPv4 = 1\r\n"
        "  tiaIPv6 = 2\r\n"
        "  tiaIPv4Public  = 3\r\n"
        "  tiaIPv4Private = 4\r\n"
        "  tiaIPv4Dhcp    = 5\r\n"
        "  tiaIPv4DhcpPublic  = 6\r\n"
        "  tiaIPv4DhcpPrivate = 7"),
    Positional<py::Zorvjsonloads, kLoadError>("zorvjsonloads", "zorvjsonloads(json: str)->[dict,list]"),
    Positional<py::Zorvjsondumps, kDumpError>("zorvjsondumps", "zorvjsondumps(data:[dict,list])->str"),
    Positional<py::Jsonresultsloads, kLoadError>("jsonresultsloads",
        "jsonresultsloads(json: str)->list[dict]"),
    Positional<py::Jsonresultsdumps, kDumpError>("jsonresultsdumps",
        "jsonresultsdumps(data:list[dict])->str"),
    Positional<py::Snakecase>("snakecase", "snakecase(s:str)->str"),
    Positional<py::MakeValidPackageName>("make_valid_package_name", "make_valid_package_name(s:str)->str"),
    Positional<py::RemoveAccents>("remove_accents", "remove_accents(s:str)->str"),
    Positional<py::IsSafeFilename>("is_safe_filename", "is_safe_filename(s:str)->bool"),
    Keywords<py::Kb>("kb",
        "kb(size:int, nospace:bool=false)->str\r\n"
        "Convert a size to a human readable value"),
    Keywords<py::GetTemplateFilenames>("get_template_filenames",
        "get_template_filenames(base_template_names:List[str], application_name:str=None, subdir: str=None,"
        " only_existing:bool=False) -> List[str]"),
    Keywords<py::RenderMustache, kRenderError>("render_mustache",
        "render_mustache(template:str, data:dict, escape_for_html:bool=False, "
        "application_name:str=None)->str"),
    Keywords<py::Evaluate, kEvaluateError>("evaluate",
        "evaluate(expression:str, vars:dict=None)->Any[None,int,str,bool,float]"),
    Keywords<py::ReFind, kEvaluateError>("re_find", "re_find(pattern:str, astring:str)->List[str]"),
    Keywords<py::ReMatch, kEvaluateError>("re_match", "re_match(pattern:str, astring:str)->bool"),
    Keywords<py::TotpGenerateSecret>("totp_generate_secret",
        "totp_generate_secret(secret_len: int = 20): str"),
    Keywords<py::TotpBuildRegisterUrl>("totp_build_register_url",
        "totp_build_register_url(issuer: str, account_name: str, secret:str): str"),
    Keywords<py::TotpCalculate>("totp_calculate", "totp_calculate(secret: str, counter: int = -1): int"),
    Keywords<py::TotpValidate>("totp_validate",
        "totp_validate(secret: str, token: int = -1, window_size=1, timestamp=-1): bool"),
    Keywords<py::BuildQrcodeConsole>("build_qrcode_console",
        "build_qrcode_console(data:str, TT=None,TF=None,FT=None,FF=None): List[List[]]"),
    Keywords<py::BuildQrcodePng>("build_qrcode_png",
        "def build_qrcode_png(data:str, size:int=6)->bytes: ..."),
    Keywords<py::ListenOidcCodeState>("listen_oidc_code_state",
        "def listen_oidc_code_state(port:int=8095, timeout: int=60)->Dict[str,str]: ...\r\n"
        "Starts a http server on loopback to listen for OpenID connect code and state id"),
    Keywords<py::JwtUnsafeParse>("jwt_unsafe_parse",
        "jwt_unsafe_parse(token: str)->Dict\r\n"
        "Parse a jwt token without checking signature. Returns content as a dict"),
    Keywords<py::PinToTaskbar>("pin_to_taskbar",
        "pin_to_taskbar(program_path: str) -> None\r\n"
        "Pin a program to the taskbar (windows only)"),
    Keywords<py::UnpinFromTaskbar>("unpin_from_taskbar",
        "unpin_from_taskbar(program_path: str) -> None\r\n"
        "Unpin a program from the taskbar (windows only)"),
    NoArguments<py::ListTaskbarPins>("list_taskbar_pins",
        "list_taskbar_pins() -> List[Tuple[str, str]]\r\n"
        "Returns a list of the taskbar pinned items. Each element is a 2 strings tuples containing (in "
        "order) the display name of the pin and its link path."),
    Keywords<py::SevenzipExtractAll>("sevenzip_extract_all",
        "sevenzip_extract_all(file_to_extract: str, target: str=', sevenzip_dll_path: str=') -> None\r\n"
        "Extract all from a compressed file (windows only)"),
    Keywords<py::SevenzipExtractAll>("sz_extract_all",
        "sevenzip_extract_all(file_to_extract: str, target: str=', sevenzip_dll_path: str=') -> None\r\n"
        "Extract all from a compressed file (windows only)"),
    Keywords<py::PowerManageRequest>("power_manage_request",
        "power_manage_request(reason: str, request_type: int) -> PyPowerRequest\r\n"
        "Block screen or suspend until result is released"),
};
// clang-format on

}  // namespace

std::span<const PyMethodDef> MainFunctions() { return kFunctions; }

}  // namespace zorv
