#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace zorv {

// The root of every error that the module raises itself. Its message is UTF-8 and reaches Python as it is.
class EError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text that does not read as the number, date or encoding that was asked for.
class EConvertError : public EError {
 public:
  using EError::EError;
};

// A service that this operating system does not have.
class ENotAvailable : public EError {
 public:
  explicit ENotAvailable(std::string_view service)
      : EError(std::string(service) + " is not available on this system") {}
};

// The name of the error's class without its namespace, "EHttpPeerCache", as some logs give it.
std::string ErrorClassName(const std::exception& error);

// The root of the product's own failures, as opposed to those of the layers below it.
class EZorvException : public EError {
 public:
  using EError::EError;
};

}  // namespace zorv
