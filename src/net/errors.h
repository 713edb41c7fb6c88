#pragma once

#include "base/errors.h"

namespace zorv {

// The root of all that can go wrong between this machine and a server. The connection is of no more use.
class ESocketError : public EError {
 public:
  using EError::EError;
  ESocketError(const std::string& message, int code) : EError(message), system_code(code) {}

  int system_code = 0;  // the system's error number, where it gave one
};

class ESocketTimeout : public ESocketError {
 public:
  using ESocketError::ESocketError;
};

// The other end has closed or reset a connection that was open.
class ESocketClosed : public ESocketError {
 public:
  using ESocketError::ESocketError;
};

class ETlsError : public ESocketError {
 public:
  using ESocketError::ESocketError;
};

// The client's private key does not open with its password, or does not belong to its certificate.
class EBadKeyPassword : public ETlsError {
 public:
  using ETlsError::ETlsError;
};

// The proxy has answered, and will not open a tunnel.
class EProxyRefused : public ESocketError {
 public:
  using ESocketError::ESocketError;
};

// An exchange that breaks the rules of HTTP, or a download that failed.
class EHttpSocket : public ESocketError {
 public:
  using ESocketError::ESocketError;
};

}  // namespace zorv
