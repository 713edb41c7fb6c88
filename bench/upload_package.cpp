// upload_package URL FILE: no Python function uploads, so the benchmark does it through this.
#include "clients/server/uploads.h"

int main(int count, char** arguments) {
  if (count != 3) return 2;
  zorv::TZorvServer server;
  server.SetZorvServerURL(arguments[1]);
  return zorv::UploadPackages(server, arguments[2]) ? 0 : 1;
}
