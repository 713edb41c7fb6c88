#include "base/format.h"
#include "crypto/jwt.h"
#include "crypto/keytab.h"
#include "crypto/qr_code.h"
#include "crypto/totp.h"
#include "module/functions.h"

namespace zorv::py {

PyRef TotpGenerateSecret(const TArguments& call) {
  int size = 20;
  call.Parse("|i:totp_generate_secret(secret_len: int = 20): str", {"secret_len"}, size);
  return StringToPy(TSecret(zorv::TotpGenerateSecret(size)).Reveal());
}

PyRef TotpBuildRegisterUrl(const TArguments& call) {
  std::string issuer, account;
  TSecret secret;
  call.Parse("sss:totp_build_register_url(issuer: str, account_name: str, secret:str): str",
             {"issuer", "account_name", "secret"}, issuer, account, secret);
  return StringToPy(TSecret(zorv::TotpBuildRegisterUrl(issuer, account, secret.Reveal())).Reveal());
}

PyRef TotpCalculate(const TArguments& call) {
  TSecret secret;
  int step = kCurrentTotpStep;
  call.Parse("s|i:totp_calculate(secret: str, counter: int = -1): int", {"secret", "counter"}, secret, step);
  return IntegerToPy(zorv::TotpCalculate(secret.Reveal(), step));
}

PyRef TotpValidate(const TArguments& call) {
  TSecret secret;
  int code = 0, window = 1, timestamp = -1;
  call.Parse("si|ii:totp_validate(secret: str, token: int = -1, window_size=1, timestamp=-1): bool",
             {"secret", "token", "window_size", "timestamp"}, secret, code, window, timestamp);
  // Every step of the window is computed, with the interpreter lock held.
  if (window < 0 || window > kMaxTotpWindow)
    throw EValueError(Format("window_size must lie between 0 and %", kMaxTotpWindow));
  const int64_t step = timestamp < 0 ? kCurrentTotpStep : timestamp / kTotpStepSeconds;
  return BooleanToPy(zorv::TotpValidate(secret.Reveal(), code, window, step));
}

// A cell stands for two modules, one above the other, and one light cell runs all round.
PyRef BuildQrcodeConsole(const TArguments& call) {
  std::string text;
  const PyRef blank = StringToPy("");
  PyObject* cells[2][2] = {{blank.Get(), blank.Get()}, {blank.Get(), blank.Get()}};  // [upper][lower] is dark
  call.Parse("s|OOOO:build_qrcode_console(data:str, TT=None,TF=None,FT=None,FF=None): List[List[]]",
             {"data", "TT", "TF", "FT", "FF"}, text, cells[1][1], cells[1][0], cells[0][1], cells[0][0]);
  const TQrCode code(text);
  std::vector<std::vector<PyObject*>> rows;
  for (int y = -2; y < code.Size() + 2; y += 2) {
    auto& row = rows.emplace_back();
    for (int x = -1; x <= code.Size(); ++x) row.push_back(cells[code.IsDark(x, y)][code.IsDark(x, y + 1)]);
  }
  return ListToPy(rows, [](const auto& row) { return ListToPy(row, ToPy<PyObject*>); });
}

PyRef BuildQrcodePng(const TArguments& call) {
  std::string text;
  int size = 6;
  call.Parse("s|i:def build_qrcode_png(data:str, size:int=6)->bytes: ...", {"data", "size"}, text, size);
  return BytesToPy(TQrCode(text).ToPng(size));
}

PyRef JwtUnsafeParse(const TArguments& call) {
  TSecret token;
  call.Parse("z:jwt_unsafe_parse(token: str)->Dict", {"token"}, token);
  TJwtPayload payload = ParseJwtUnsafe(token.Reveal());
  if (payload.result != jwtValid) throw EError("Invalid JWT");
  return VariantToPy(std::move(payload.claims));
}

PyRef Klist(const TArguments& call) {
  std::string path;
  call.Parse("z:klist(keytab_path:str)->List[Dict[str,str]]", {"keytab_path"}, path);
  return ListToPy(ReadKeytab(path), [](const TKeytabEntry& entry) {
    return MakeDict({{"principal", entry.principal},
                     {"key_version", entry.key_version},
                     {"timestamp", entry.timestamp},
                     {"enc_type", entry.enc_type},
                     {"name_type", entry.name_type},
                     {"key", BytesToPy(entry.key.Reveal())}});
  });
}

}  // namespace zorv::py
