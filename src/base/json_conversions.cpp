#include "base/json_conversions.h"

namespace zorv {
namespace {

bool Keeps(const TMemberFilter& filter, std::string_view name) {
  return !filter || TextInList(name, *filter);
}

TJson TreeValue(const TJson& value, const TMemberFilter& filter) {
  if (value.If<TDateTime>()) return value.AsText();
  if (!value.IsArray() && !value.IsObject()) return value;
  TJson tree = value.IsArray() ? TJson(TJsonArray()) : TJson(TJsonObject());
  DocVariantToSuperObject(value, tree, filter);
  return tree;
}

}  // namespace

void DocVariantToSuperObject(const TJson& document, TJson& target, const TMemberFilter& filter) {
  if (document.IsObject() && !target.IsObject()) {
    throw EJsonError("Bad Superobject target type. stObject expected");
  }
  if (document.IsArray() && !target.IsArray()) {
    throw EJsonError("Bad Superobject target type. stArray expected");
  }
  for (const auto& [name, value] : document.Members()) {
    if (Keeps(filter, name)) target.Set(name, TreeValue(value, filter));
  }
  for (const TJson& item : document.Items()) target.Append(TreeValue(item, filter));
}

TJson SuperObjectToDocVariant(const TJson& tree, const TMemberFilter& filter) {
  if (tree.IsObject()) {
    TJsonObject members;
    for (const auto& [name, value] : tree.Members()) {
      if (Keeps(filter, name)) members.Set(name, value);
    }
    return members;
  }
  if (!tree.IsArray()) throw EJsonError("Unsupported source Superobject type. stObject or stArray expected");
  TJsonArray items;
  for (const TJson& item : tree.Items()) {
    items.push_back(item.IsArray() || item.IsObject() ? SuperObjectToDocVariant(item, filter) : item);
  }
  return items;
}

TStrings VariantToStringArray(const TJson& value) {
  if (!value.IsArray()) return StrSplit(value.AsText(), ",");
  TStrings texts;
  for (const TJson& item : value.Items()) {
    if (std::string text = item.AsText(); !text.empty()) texts.push_back(std::move(text));
  }
  return texts;
}

}  // namespace zorv
