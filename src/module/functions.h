// The functions of the main module, each under its Python name in PascalCase.
#pragma once

#include "python/module.h"

namespace zorv {

std::span<const PyMethodDef> MainFunctions();

namespace py {

// json_functions.cpp
TFunction Zorvjsonloads, Zorvjsondumps, Jsonresultsloads, Jsonresultsdumps;

// text_functions.cpp
TFunction Snakecase, MakeValidPackageName, RemoveAccents, IsSafeFilename, Kb, Evaluate, ReFind, ReMatch;

// aes_functions.cpp
TFunction EncryptAesPkcs7, DecryptAesPkcs7, EncryptAesCbc, DecryptAesCbc;

// identifier_functions.cpp
TFunction RandomPassword, RandomIdent, MakeMonotonicId, GetMonotonicStats;

// template_functions.cpp
TFunction GetTemplateFilenames, RenderMustache, EditZorvSources;

// settings_functions.cpp
TFunction GetZorvBaseDir, SetZorvBaseDir, GetZorvConfigfilename, SetZorvConfigfilename, GetZorvsettings;

// config_functions.cpp
TFunction ApplyJsonConfigByConfigName, InstallJsonConfigCertificates, InstallJsonConfig, RemoveJsonConfig;

// archive_functions.cpp
TFunction Unzip, SevenzipExtractAll;

// key_functions.cpp
TFunction RsaSign, RsaVerify, RsaDecrypt, RsaEncrypt, X509Fingerprint, CheckPasswordComplexity,
    GetCodeSigningHyxPem, GetSystemCabundlePath;

// signature_functions.cpp
TFunction SerializeForSignature, SignJsonData, VerifyJsonData;

// executable_functions.cpp
TFunction StuffExeCertificate, GetExeCertificateStuff, GetExeConfigDescriptions, GetPefileProperties;

// sign_in_functions.cpp
TFunction TotpGenerateSecret, TotpBuildRegisterUrl, TotpCalculate, TotpValidate, BuildQrcodeConsole,
    BuildQrcodePng, JwtUnsafeParse, Klist;

// server_ca_functions.cpp
TFunction GetPeerCertChainFromServer, GetStrippedDownServerCaBundlePath, GetServerCa,
    ClearStrippedDownCaCache;

// download_functions.cpp
TFunction Zorvwget, SetWgetAuditCallback;

// peer_cache_functions.cpp
TFunction LocalpeercacheArgs, PeercacheInit, PeercacheStatus, PeercacheStart, PeercacheSetSecret,
    PeercacheFree, InterfacesCacheFlush;

// package_functions.cpp
TFunction SignPackage;

// server_functions.cpp
TFunction ZorvserverLogin, ZorvserverLogout, ZorvserverRequest, ZorvLocalLogin, ZorvLocalJsonGet,
    ComputeNegotiateServerAuthenticateHeader, ListenOidcCodeState;

// system_functions.cpp
TFunction CpuInfosText, SystemInfosSummary, WmiQuery, WmiGet, GetBiosInfos, GetDmiInfos, GetBatteryInfos,
    Uptime, BootupTimeUtc, HasRebooted, IsWaitingForReboot;

// network_functions.cpp
TFunction GetMacAddresses, GetMainMacAddress, GetLocalIpAddress, GetIpAddresses;

// desktop_functions.cpp
TFunction PinToTaskbar, UnpinFromTaskbar, ListTaskbarPins, PowerManageRequest;
void AddPowerRequestType(TPythonModule& module);

// trust_functions.cpp
TFunction CheckExeSigningCertificate, CheckMsiSignature;

// djoin_functions.cpp
TFunction GetDjoinInfos;

}  // namespace py
}  // namespace zorv
