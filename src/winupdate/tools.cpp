#include "winupdate/tools.h"

#include <pugixml.hpp>

#include <map>

#include "base/format.h"
#include "base/string_lists.h"
#include "platform/files.h"
#include "platform/find_files.h"
#include "platform/paths.h"

namespace zorv {
namespace {

// From each package's identity to its identifier.
std::map<std::string, std::string> ReadManifests(const std::string& folder) {
  std::map<std::string, std::string> identifiers;
  for (const std::string& file : FindFiles(folder, "*.mum")) {
    const std::string content = FileToString(file);
    pugi::xml_document manifest;
    if (const pugi::xml_parse_result read = manifest.load_buffer(content.data(), content.size()); !read) {
      throw EError(Format("Unable to read %: %", file, read.description()));
    }
    const pugi::xml_node assembly = manifest.document_element().child("assemblyIdentity");
    const std::string identifier =
        manifest.document_element().child("package").attribute("identifier").value();
    if (!assembly || identifier.empty()) continue;
    const auto part = [&](const char* name) { return assembly.attribute(name).value(); };
    identifiers[Format("%~%~%~~%", part("name"), part("publicKeyToken"), part("processorArchitecture"),
                       part("version"))] = identifier;
  }
  return identifiers;
}

}  // namespace

std::string ToolCommandLine(const std::string& program, const TStrings& arguments) {
  std::string line = Format(R"("%")", program);
  for (const std::string& argument : arguments) {
    if (Contains(argument, "\"") || argument.ends_with('\\')) throw EError("Invalid argument: " + argument);
    const size_t value = argument.starts_with('/') ? argument.find(':') + 1 : 0;
    const bool quoted = argument.find_first_of(" \t\\/", 1) != std::string::npos;
    line += quoted ? Format(R"( %"%")", argument.substr(0, value), argument.substr(value)) : " " + argument;
  }
  return line;
}

std::string DismPath(IUpdateHost& host) { return JoinPath({host.SystemFolder(), "dism.exe"}); }

TJsonObject GetKbDismNames(IUpdateHost& host) {
  const auto identifiers =
      ReadManifests(JoinPath({ParentPath(host.SystemFolder()), "servicing", "Packages"}));
  TJsonObject names;
  for (const std::string& line :
       SplitLines(host.RunTool(DismPath(host), {"/Online", "/Get-Packages"}, std::chrono::hours(1)))) {
    const auto found = identifiers.find(std::string(Trim(SplitOnce(line, " : ").second)));
    if (found != identifiers.end()) names.Set(ToLower(found->second), found->first);
  }
  return names;
}

}  // namespace zorv
