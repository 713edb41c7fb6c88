// The agent is called through IDispatch, as scripts call it.
#pragma once

#include "winupdate/agent.h"

namespace zorv {

TAgentValue CreateDispatchObject(const std::string& prog_id);

}  // namespace zorv
