#include "base/json_text.h"
#include "common/date_texts.h"
#include "crypto/canonical_json.h"
#include "crypto/json_signer.h"
#include "crypto/pem.h"
#include "crypto/signature_checker.h"
#include "module/functions.h"

namespace zorv::py {
namespace {

TJsonObject DocumentOf(const TBuffer& json) {
  TJson document = TryParseJson(json.Bytes()).value_or(TJson());
  if (!document.IsObject()) throw EError("Bad JSON data");
  return std::move(*document.If<TJsonObject>());
}

}  // namespace

PyRef SerializeForSignature(const TArguments& call) {
  std::string json;
  call.Parse("s:serialize_for_signature(data:str)->str\r\nReturns json serialized data from json data", json);
  return BytesToPy(zorv::SerializeForSignature(json));
}

PyRef SignJsonData(const TArguments& call) {
  TBuffer json, key_pem, chain_pem;
  TSecret password;
  std::string date;
  TSigningOptions options{.include_certificates = true};
  call.Parse(
      "s*s*|zs*pzp:sign_json_data(json_data:str, key_pem:str, key_pwd:str=None, cert_pem:str=None, "
      "include_signer_certificates:bool=True, signature_date:str=None, join_signed_attributes:bool=True) -> "
      "str",
      {"json_data", "key_pem", "key_pwd", "cert_pem", "include_signer_certificates", "signature_date",
       "join_signed_attributes"},
      json, key_pem, password, chain_pem, options.include_certificates, date, options.join_names);
  TJsonObject document = DocumentOf(json);
  TRSAPrivateKey key(key_pem.Bytes(), std::move(password));
  const TZorvSigner signer(std::move(key), chain_pem.Bytes().empty()
                                               ? TX509CertificatesChain()
                                               : PemToCertificatesChain(chain_pem.Bytes()));
  options.date = ParseDateTimeText(date);
  signer.SignDocument(document, options);
  return StringToPy(JsonToText(std::move(document)));
}

PyRef VerifyJsonData(const TArguments& call) {
  TBuffer json, pem;
  call.Parse(
      "s*s*:verify_json_data(jsondatat:str, certpem:str)->bool\r\nRaises an exception if verification fails",
      json, pem);
  const TVerdict verdict =
      TZorvSignatureChecker(pem.Bytes()).CheckDocument(DocumentOf(json), {.ignore_dates = true});
  if (!verdict) throw EError("Error in verify_json_data: " + verdict.reason);
  return BooleanToPy(true);
}

}  // namespace zorv::py
