#pragma once

#include <string>

namespace zorv {

// Extracts an archive of any format that the 7-Zip library at that path knows; the target is created when
// missing. One unsafe name refuses the whole archive, links become plain files, and no damaged file is left.
// A default target, named after the archive, may be neither a link nor another account's folder.
enum class T7zTarget { Given, Default };

void SevenzipExtractAll(const std::string& archive_path, const std::string& target,
                        const std::string& library_path, T7zTarget kind = T7zTarget::Given);

}  // namespace zorv
