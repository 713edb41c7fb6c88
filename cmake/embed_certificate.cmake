# cmake -DPEM=FILE -DSOURCE=FILE -P: writes the C++ source that holds the code-signing certificate, or none.
set(bytes "")
if(NOT "${PEM}" STREQUAL "")
  file(READ "${PEM}" text)
  if(text MATCHES "PRIVATE KEY")
    message(FATAL_ERROR "A private key must never be built in: ${PEM}")
  endif()
  execute_process(COMMAND openssl x509 -noout -in "${PEM}" RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR NOT text MATCHES "-----BEGIN CERTIFICATE-----")
    message(FATAL_ERROR "The openssl program finds no PEM certificate in ${PEM}")
  endif()
  file(READ "${PEM}" hex HEX)
  string(REGEX REPLACE "(..)" "\\\\x\\1" bytes "${hex}")
endif()

file(WRITE "${SOURCE}" "#include \"crypto/code_signing.h\"
using namespace std::string_view_literals;
std::string_view zorv::EmbeddedCodeSigningCertificate() { return \"${bytes}\"sv; }
")
