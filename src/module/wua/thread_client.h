// Each Python thread's own Windows Update client, and the callables that its events lead to.
#pragma once

#include "python/reference.h"
#include "winupdate/client.h"

namespace zorv {

struct TCallbacksProxy {
  PyRef set_param;
  PyRef step;
  PyRef download_urls;
  PyRef search_progress;
  PyRef server_status;
  PyRef install_progress;
  PyRef repo_url;
};

// The last owner lets go with the interpreter lock held.
struct TThreadClient {
  TCallbacksProxy callbacks;
  TZorvWUA client;
};

// Created at the first call. An operation keeps its share, since a callback may free the thread's client.
std::shared_ptr<TThreadClient> ZorvWuaForThread();
void FreeZorvWuaOfThread();

}  // namespace zorv
