// The functions of the submodule that tie Python callables to the client's events.
#pragma once

#include "python/module.h"

namespace zorv::py::wua {

TFunction GetSearchProgressCallback, SetSearchProgressCallback, SetInstallProgressCallback,
    SetUpdateServerStatusCallback, SetOnGetRepoUrl, SetOnOverrideDownloadUrls, SetOnWuaStep,
    SetOnZorvDbSetParam;

}  // namespace zorv::py::wua
