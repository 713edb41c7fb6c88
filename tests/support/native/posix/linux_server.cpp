/*
 * Starts serve.py and waits for its first line of output, a JSON text with the server's
 * attributes.
 */
#include "native/posix/linux_server.h"

#include "base/format.h"
#include "base/json_text.h"
#include "native/certificates.h"

namespace zorv {

TLinuxServer::TLinuxServer(std::string_view module, std::string_view function) {
  // With exec, Python takes the shell's place, so pclose waits for the server itself.
  const std::string command = Format("exec /usr/bin/python3.11 -B '%/serve.py' '%' % %", ZORV_TEST_SUPPORT,
                                     CertificatePath(""), module, function);
  output_.reset(popen(command.c_str(), "re"));
  char line[4096];
  if (!output_ || !fgets(line, sizeof line, output_.get())) throw EError("Unable to start " + command);
  attributes_ = ParseJson(line);
}

}  // namespace zorv
