// From the agent's updates and history entries to the documents that are stored and handed to Python.
#pragma once

#include "winupdate/agent.h"

namespace zorv {

std::string UpdateId(const TAgentValue& update);
// The id, "_" and the revision number.
std::string UpdateKey(const TAgentValue& update);
// Whether one of the texts, which are ids or keys, begins with the update's id.
bool IsListed(const TAgentValue& update, const TStrings& update_ids);
TStrings CategoryNames(const TAgentValue& update, std::string_view type);

// Has no member "download_urls" unless they are given.
TJsonObject UpdateToDoc(const TAgentValue& update, const std::optional<TStrings>& download_urls = {});
TJsonObject HistoryEntryToDoc(const TAgentValue& entry);
std::string ResultCodeText(int32_t code);

bool IsAllowedDownloadUrl(std::string_view url);

}  // namespace zorv
