/*
 * Gives each kind of package failure its own exception type, so that a caller can catch one kind
 * and let the others pass. The types add nothing to EError and inherit its constructors, and a
 * handler for EError catches them all.
 */
#pragma once

#include "base/errors.h"

namespace zorv {

struct EZorvBadCertificate : EError {
  using EError::EError;
};
struct EZorvBadControl : EError {
  using EError::EError;
};
struct EZorvBadSetup : EError {
  using EError::EError;
};
struct EZorvBadSignature : EError {
  using EError::EError;
};
struct EZorvCorruptedFiles : EError {
  using EError::EError;
};
struct EZorvMissingCertificate : EError {
  using EError::EError;
};
struct EZorvMissingLocalZorvFile : EError {
  using EError::EError;
};
struct EZorvNotAPackage : EError {
  using EError::EError;
};
struct EZorvNotSigned : EError {
  using EError::EError;
};
struct EZorvNotSourcesDirPackage : EError {
  using EError::EError;
};
struct EZorvPackage : EError {
  using EError::EError;
};
struct EZorvPackageSignError : EError {
  using EError::EError;
};
struct SSLVerifyException : EError {
  using EError::EError;
};

}  // namespace zorv
