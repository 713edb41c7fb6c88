/*
 * Finds template files in an ordered set of folders and renders templates with the product's
 * helpers and partials. TemplateCandidates alone defines the order; the find functions take the
 * first of its paths that exists, and partials are chosen the same way. Nothing is cached, so
 * partials are read from disk for each rendering.
 */
#include "packages/templates/template_files.h"

#include "base/format.h"
#include "common/base_dir.h"
#include "packages/templates/helpers.h"
#include "platform/account.h"
#include "platform/files.h"
#include "platform/find_files.h"
#include "platform/paths.h"

namespace zorv {
namespace {

constexpr std::string_view kPartialExtensions[] = {".css", ".html", ".png", ".jpg", ".json", ".txt"};

std::string InUserLanguage(std::string_view name) {
  // The extension brings its own dot, hence none before the last part.
  return Format("%.%%", WithoutExtension(name), UserLanguage(), FileExtension(name));
}

}  // namespace

TStrings TemplateCandidates(std::span<const std::string> names, const TTemplateSearch& search) {
  const std::string base_dir = GetZorvBaseDir();
  const std::string product_folder = JoinPath({base_dir, "templates"});
  TStrings paths;
  const auto add = [&](const std::string& folder, const std::string& name) {
    // The language is chosen within a folder, so the folder weighs more: a user's "mail.html"
    // comes before the product's "mail.fr.html".
    for (const std::string& variant : {InUserLanguage(name), name}) {
      std::string path = JoinPath({folder, search.subfolder, variant});
      if (!search.only_existing || FileExists(path)) paths.push_back(std::move(path));
    }
  };
  // Names weigh more than folders: all places of the first come before any of the second. The
  // default follows its own name directly and so comes ahead of the next name.
  for (const std::string& name : names) {
    add(JoinPath({GetUserAppDataDir(search.application), "templates"}), name);
    add(JoinPath({base_dir, "custom_templates"}), name);
    add(product_folder, name);
    if (search.with_default && WithoutExtension(name) != "default") {
      add(product_folder, Format("default%", FileExtension(name)));
    }
  }
  return paths;
}

std::string FindFirstTemplateFile(std::span<const std::string> names, TTemplateSearch search) {
  // `search` is a copy, so the caller's settings stay as they were.
  search.only_existing = true;
  const TStrings paths = TemplateCandidates(names, search);
  return paths.empty() ? "" : paths.front();
}

std::string FindTemplateFile(const std::string& name, const TTemplateSearch& search) {
  return FindFirstTemplateFile({&name, 1}, search);
}

// Only listed files are read, so no name in a template can lead out of the template folders.
TPartials LoadTemplatePartials(const std::string& application) {
  TPartials partials;
  const std::string folder = JoinPath({GetZorvBaseDir(), "templates", "partials"});
  for (const std::string& name : FindFiles(folder, "*", {.full_paths = false})) {
    // "row.fr.html" without its extension still has one, ".fr", which marks it as a variant. It is
    // not listed by itself but found through "row.html".
    const bool is_variant = !FileExtension(WithoutExtension(name)).empty();
    if (is_variant || !TextInList(FileExtension(name), kPartialExtensions)) continue;
    const std::string path = FindTemplateFile(name, {.application = application, .subfolder = "partials"});
    partials[name] = path.empty() ? "" : FileToString(path);
  }
  return partials;
}

std::string RenderMustacheWithPartials(std::string_view text, const TJson& data, TEscaping escaping,
                                       const std::string& application) {
  // The values are given by position and must keep the order of the fields in TMustacheOptions.
  // All partials are loaded, whether or not the text uses them.
  return RenderMustache(text, data, {ZorvMustacheHelpers(), LoadTemplatePartials(application), escaping});
}

}  // namespace zorv
