#include "net/security_context.h"

#include "platform/windows/win32.h"

#define SECURITY_WIN32
#include <security.h>

#include "base/bytes.h"
#include "base/format.h"
#include "base/owners.h"
#include "platform/system_error.h"

namespace zorv {
namespace {

// Room for a wrapped message's token, where the package reports less than it needs.
constexpr ULONG kLeastTrailerSize = 256;

SECURITY_STATUS Check(SECURITY_STATUS status, std::string_view action) {
  if (status >= 0) return status;
  throw ESecurityError(
      Sprintf("%s: %s (0x%08X)", action, SystemErrorText(status), static_cast<uint32_t>(status)));
}

// A credential or a context.
template <bool IsContext>
struct TSspiHandle {
  TSspiHandle() { SecInvalidateHandle(&value); }
  TSspiHandle(const TSspiHandle&) = delete;
  TSspiHandle& operator=(const TSspiHandle&) = delete;
  ~TSspiHandle() {
    if (IsValid()) IsContext ? DeleteSecurityContext(&value) : FreeCredentialsHandle(&value);
  }

  bool IsValid() const { return SecIsValidHandle(&value); }

  SecHandle value;
};
using TSspiCredential = TSspiHandle<false>;
using TSspiContext = TSspiHandle<true>;

SecBuffer BufferOf(ULONG type, std::string& bytes) {
  return {static_cast<ULONG>(bytes.size()), type, bytes.data()};
}
std::string TextOf(const SecBuffer& buffer) {
  return std::string(ViewOfBytes(buffer.pvBuffer, buffer.cbBuffer));
}

// Where a step writes its token, which cannot be larger than this.
struct TOutputToken {
  std::string room = std::string(0xFFFF, '\0');
  SecBuffer buffer = BufferOf(SECBUFFER_TOKEN, room);
  SecBufferDesc list{SECBUFFER_VERSION, 1, &buffer};
};

void Acquire(TSspiCredential& credential, TSecurityMechanism mechanism, ULONG use, void* identity) {
  std::wstring package = mechanism == TSecurityMechanism::Kerberos ? L"Kerberos" : L"Negotiate";
  TimeStamp expiry;
  Check(AcquireCredentialsHandleW(nullptr, package.data(), use, nullptr, identity, nullptr, nullptr,
                                  &credential.value, &expiry),
        "Unable to acquire Kerberos credentials");
}

void AcquireWithPassword(TSspiCredential& credential, const TSecurityOptions& options) {
  const TAccountName account = TAccountName::Parse(options.user);
  std::wstring user = ToWide(account.user);
  std::wstring domain =
      ToWide(account.domain.empty() ? TAccountName::Parse(options.service_principal).domain : account.domain);
  std::wstring password = ToWide(options.password.Reveal());
  const TScopeExit wipe([&] { SecureZeroMemory(password.data(), password.size() * sizeof(wchar_t)); });
  const auto data = [](std::wstring& text) { return reinterpret_cast<unsigned short*>(text.data()); };
  SEC_WINNT_AUTH_IDENTITY_W identity{data(user),
                                     user.size(),
                                     data(domain),
                                     domain.size(),
                                     data(password),
                                     password.size(),
                                     SEC_WINNT_AUTH_IDENTITY_UNICODE};
  Acquire(credential, options.mechanism, SECPKG_CRED_OUTBOUND, &identity);
}

std::optional<std::string> UserOf(TSspiContext& context) {
  SecPkgContext_NamesW names{};
  if (QueryContextAttributesW(&context.value, SECPKG_ATTR_NAMES, &names) != SEC_E_OK) return std::nullopt;
  const TOwned<void, FreeContextBuffer> owner(names.sUserName);
  return FromWide(names.sUserName);
}

std::string ChannelBindingsRecord(std::string_view application_data) {
  const SEC_CHANNEL_BINDINGS header{.cbApplicationDataLength = application_data.size(),
                                    .dwApplicationDataOffset = sizeof header};
  return std::string(ViewOfBytes(&header, sizeof header)).append(application_data);
}

}  // namespace

struct TSecurityContext::TState {
  TSspiCredential credential;
  TSspiContext context;
  std::wstring service;
  std::string channel_bindings;
  std::string given_user;
  ULONG wanted = ISC_REQ_MUTUAL_AUTH;
  ULONG granted = 0;
  bool complete = false;
};

TSecurityContext::TSecurityContext(const TSecurityOptions& options) : state_(std::make_unique<TState>()) {
  if (options.protect_messages) {
    state_->wanted |=
        ISC_REQ_CONFIDENTIALITY | ISC_REQ_INTEGRITY | ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT;
  }
  state_->service = ToWide(options.service_principal);
  if (!options.channel_bindings.empty()) {
    state_->channel_bindings = ChannelBindingsRecord(options.channel_bindings);
  }
  if (options.password.Empty()) {
    Acquire(state_->credential, options.mechanism, SECPKG_CRED_OUTBOUND, nullptr);
  } else {
    AcquireWithPassword(state_->credential, options);
    state_->given_user = options.user;
  }
}

TSecurityContext::~TSecurityContext() = default;

std::string TSecurityContext::Step(std::string_view server_token) {
  TState& state = *state_;
  std::string token(server_token);
  std::vector<SecBuffer> buffers;
  if (!token.empty()) buffers.push_back(BufferOf(SECBUFFER_TOKEN, token));
  if (!state.channel_bindings.empty()) {
    buffers.push_back(BufferOf(SECBUFFER_CHANNEL_BINDINGS, state.channel_bindings));
  }
  SecBufferDesc input{SECBUFFER_VERSION, buffers.size(), buffers.data()};
  TOutputToken output;
  TimeStamp expiry;
  const SECURITY_STATUS status = InitializeSecurityContextW(
      &state.credential.value, state.context.IsValid() ? &state.context.value : nullptr, state.service.data(),
      state.wanted, 0, SECURITY_NATIVE_DREP, buffers.empty() ? nullptr : &input, 0, &state.context.value,
      &output.list, &state.granted, &expiry);
  state.complete = Check(status, "Kerberos authentication failed") == SEC_E_OK;
  return TextOf(output.buffer);
}

bool TSecurityContext::IsComplete() const { return state_->complete; }

bool TSecurityContext::IsMutuallyAuthenticated() const {
  return state_->complete && (state_->granted & ISC_RET_MUTUAL_AUTH) != 0;
}

std::string TSecurityContext::UserName() const {
  if (std::optional<std::string> user = UserOf(state_->context)) return *user;
  return TAccountName::Parse(state_->given_user.empty() ? SessionPrincipal() : state_->given_user)
      .DownLevelText();
}

std::string TSecurityContext::Wrap(std::string_view message, TProtection protection) {
  constexpr std::string_view kFailure = "Unable to wrap a message";
  const bool seal = protection == TProtection::Sealed;
  if (seal && !(state_->granted & ISC_RET_CONFIDENTIALITY)) Check(SEC_E_QOP_NOT_SUPPORTED, kFailure);
  SecPkgContext_Sizes sizes{};
  Check(QueryContextAttributesW(&state_->context.value, SECPKG_ATTR_SIZES, &sizes), kFailure);
  std::string token(std::max(sizes.cbSecurityTrailer, kLeastTrailerSize), '\0');
  std::string data(message);
  std::string padding(sizes.cbBlockSize, '\0');
  SecBuffer buffers[] = {BufferOf(SECBUFFER_TOKEN, token), BufferOf(SECBUFFER_DATA, data),
                         BufferOf(SECBUFFER_PADDING, padding)};
  SecBufferDesc list{SECBUFFER_VERSION, std::size(buffers), buffers};
  Check(EncryptMessage(&state_->context.value, seal ? 0 : SECQOP_WRAP_NO_ENCRYPT, &list, 0), kFailure);
  return TextOf(buffers[0]) + TextOf(buffers[1]) + TextOf(buffers[2]);
}

std::string TSecurityContext::Unwrap(std::string_view token, TProtection least) {
  std::string stream(token);
  SecBuffer buffers[] = {BufferOf(SECBUFFER_STREAM, stream), {0, SECBUFFER_DATA, nullptr}};
  SecBufferDesc list{SECBUFFER_VERSION, std::size(buffers), buffers};
  ULONG quality = 0;
  Check(DecryptMessage(&state_->context.value, &list, 0, &quality), "Unable to unwrap a message");
  if (least == TProtection::Sealed && quality == SECQOP_WRAP_NO_ENCRYPT) {
    throw ESecurityError("Unable to unwrap a message: it is not encrypted");
  }
  return TextOf(buffers[1]);
}

std::optional<TAuthenticatedClient> AcceptNegotiateToken(std::string_view token, const std::string&) {
  TSspiCredential credential;
  Acquire(credential, TSecurityMechanism::Negotiate, SECPKG_CRED_INBOUND, nullptr);
  std::string bytes(token);
  SecBuffer buffer = BufferOf(SECBUFFER_TOKEN, bytes);
  SecBufferDesc input{SECBUFFER_VERSION, 1, &buffer};
  TSspiContext context;
  TOutputToken output;
  ULONG granted = 0;
  TimeStamp expiry;
  if (Check(AcceptSecurityContext(&credential.value, nullptr, &input, 0, SECURITY_NATIVE_DREP, &context.value,
                                  &output.list, &granted, &expiry),
            "Kerberos authentication failed") != SEC_E_OK) {
    return std::nullopt;
  }
  const std::optional<std::string> user = UserOf(context);
  if (!user) throw ESecurityError("Unable to read the user name");
  return TAuthenticatedClient{*user, TextOf(output.buffer)};
}

bool IsKerberosAvailable() {
  wchar_t package[] = L"Kerberos";
  SecPkgInfoW* about = nullptr;
  if (QuerySecurityPackageInfoW(package, &about) != SEC_E_OK) return false;
  const TOwned<void, FreeContextBuffer> owner(about);
  return true;
}

std::string SessionPrincipal() {
  wchar_t name[1024];
  ULONG size = std::size(name);
  return GetUserNameExW(NameUserPrincipal, name, &size) ? FromWide(name) : "";
}

}  // namespace zorv
