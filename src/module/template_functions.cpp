#include "module/functions.h"
#include "packages/editor/sources_editor.h"
#include "packages/templates/template_files.h"

namespace zorv::py {

PyRef GetTemplateFilenames(const TArguments& call) {
  PyObject* names = nullptr;
  TTemplateSearch search;
  call.Parse(
      "O|zzp:get_template_filenames(base_template_names:List[str], application_name:str=None, subdir: "
      "str=None, only_existing:bool=False) -> List[str]",
      {"base_template_names", "application_name", "subdir", "only_existing"}, names, search.application,
      search.subfolder, search.only_existing);
  if (!PyList_Check(names) && !PyUnicode_Check(names)) {
    throw EInvalidArgument("Conversion Error: PyUnicodeAsUTF8String expects a Unicode Python object");
  }
  const TStrings list = PyList_Check(names) ? CStringArrayFromPy(names) : TStrings{CStringFromPy(names)};
  return StringArrayToPy(TemplateCandidates(list, search));
}

PyRef RenderMustache(const TArguments& call) {
  std::string text, application;
  PyObject* data = nullptr;
  bool escape_for_html = false;
  call.Parse(
      "sO|bs:render_mustache(template:str, data:dict, escape_for_html:bool=False, "
      "application_name:str=None)->str",
      {"template", "data", "escape_for_html", "application_name"}, text, data, escape_for_html, application);
  const TEscaping escaping = escape_for_html ? TEscaping::Standard : TEscaping::Inverted;
  return StringToPy(RenderMustacheWithPartials(text, PyObjectToVariant(data), escaping, application));
}

PyRef EditZorvSources(const TArguments& call) {
  std::string sources_dir, editor;
  call.Parse("s|s:edit_zorv_sources(sources_dir: str, editor_for_packages: str=')",
             {"sources_dir", "editor_for_packages"}, sources_dir, editor);
  return StringToPy(OpenSourcesInEditor(sources_dir, editor));
}

}  // namespace zorv::py
