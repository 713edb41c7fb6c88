#pragma once

#include "base/errors.h"
#include "base/format.h"
#include "native/python.h"
#include "platform/child_process.h"

namespace zorv {

// Python's own HTTP server, for the files of a folder.
class TFolderServer {
 public:
  explicit TFolderServer(const std::string& folder)
      : child_(
            PythonCommand("import http.server as h; h.BaseHTTPRequestHandler.log_message = lambda *a: None; "
                          "s = h.ThreadingHTTPServer(('127.0.0.1', 0), h.SimpleHTTPRequestHandler); "
                          "print(s.server_port, flush=True); s.serve_forever()"),
            {.working_folder = folder}) {
    while (!Contains(child_.Output(), "\n")) {
      if (child_.Wait(std::chrono::milliseconds(10))) throw EError("No server: " + child_.ErrorOutput());
    }
  }

  std::string Url() const { return Format("http://127.0.0.1:%", Trim(child_.Output())); }

 private:
  TChildProcess child_;
};

}  // namespace zorv
