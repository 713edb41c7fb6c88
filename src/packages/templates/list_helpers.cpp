/*
 * Template helpers that join, look up, cut and convert lists and objects. They check the shape of
 * their argument first and answer null when it does not fit; a CSV column that a row lacks can
 * raise EMustacheError instead. Several of them go through ValuesOf, which treats lists and
 * objects alike by collecting pointers to their values. Those pointers lead into the argument, so
 * they are good only while it lives.
 */
#include <algorithm>
#include <set>

#include "base/format.h"
#include "packages/templates/helpers.h"
#include "packages/templates/mustache.h"

namespace zorv::helpers {
namespace {

bool IsDocument(const TJson& value) { return value.IsArray() || value.IsObject(); }

// A list's items, or an object's member values.
std::vector<const TJson*> ValuesOf(const TJson& document) {
  std::vector<const TJson*> values;
  // A value is a list or an object, never both, so at most one of the two loops finds anything.
  for (const TJson& item : document.Items()) values.push_back(&item);
  for (const TJsonMember& member : document.Members()) values.push_back(&member.value);
  return values;
}

std::string JoinTexts(const std::vector<const TJson*>& values, std::string_view separator) {
  TStrings texts;
  for (const TJson* value : values) {
    // A null pointer stands for a member that was not found and is left out with its separator. A
    // JSON null is a value and is joined as "null".
    if (value) texts.push_back(TextOf(*value));
  }
  return StrJoin(texts, separator);
}

// Whether the arguments are a list and so many integers.
bool IsListWithIntegers(const TJsonArray& arguments, size_t count) {
  // The list itself is not in `count`: a count of 2 asks for exactly three arguments.
  return arguments.size() == count + 1 && arguments[0].IsArray() &&
         std::all_of(arguments.begin() + 1, arguments.end(),
                     [](const TJson& item) { return item.IsInteger(); });
}

TJson Range(const TJsonArray& items, int64_t start, int64_t end) {
  // The range excludes `end`, which is clamped first because it then bounds `start`. With five
  // items, 4 to 2 becomes 2 to 2, an empty list, so the iterators never cross.
  end = std::clamp<int64_t>(end, 0, std::ssize(items));
  start = std::clamp<int64_t>(start, 0, end);
  return TJsonArray(items.begin() + static_cast<ptrdiff_t>(start),
                    items.begin() + static_cast<ptrdiff_t>(end));
}

TStrings CsvColumns(const TJsonArray& arguments) {
  TStrings columns;
  // Columns may be named from the third argument on. The offset of 2 needs at least two arguments,
  // which Csv has checked.
  std::transform(arguments.begin() + 2, arguments.end(), std::back_inserter(columns), TextOf);
  if (!columns.empty()) return columns;
  // Otherwise the columns are the member names of all rows in the order they first appear: rows
  // with a, b and then b, c give a, b, c.
  std::set<std::string_view> seen;
  for (const TJson* row : ValuesOf(arguments[0])) {
    for (const TJsonMember& member : row->Members()) {
      if (seen.insert(member.name).second) columns.push_back(member.name);
    }
  }
  return columns;
}

std::string CsvCell(const TJson& row, const std::string& column) {
  const TJson* member = row.Members().Find(column);
  // The column is first looked up as one whole name. "user.name" therefore raises an error in a
  // row without a member of that very name, unless the row answers unknown names; FindPath then
  // follows it into the nested object.
  if (!member && !row.Members().AnswersUnknownNames())
    throw EMustacheError(Format("[%] property not found", column));
  const TJson* value = FindPath(row, StrSplit(column, "."));
  const std::string text = TextOf(value ? *value : TJson());
  // Only floats and integers of 32 bits stay bare, so 2147483648 is quoted. A number reached only
  // through a dotted path is quoted too, as `member` is null then. Quotes within the text are
  // doubled.
  const bool is_number =
      member && (member->IsFloat() || (member->IsInteger() && std::in_range<int32_t>(*member->AsInteger())));
  return is_number ? text : '"' + ReplaceAll(text, "\"", "\"\"") + '"';
}

// Texts count by length alone, so "0" and "false" are true. Null is false, and so is an empty
// object, which a section would take as true.
bool IsTrueCondition(const TJson& value) {
  if (value.IsBoolean() || value.IsInteger()) return *value.AsBoolean();
  if (value.IsString()) return value != "";
  return !value.Items().empty() || !value.Members().empty();
}

}  // namespace

TJson Join(const TJson& argument) {
  const TJsonArray& arguments = argument.Items();
  // A separator is seen only in the exact form of a document followed by a text. [["a","b"],"-"]
  // gives "a-b", while ["a","b"] is itself the list and gives "a,b".
  const bool has_separator = arguments.size() == 2 && IsDocument(arguments[0]) && arguments[1].IsString();
  const TJson& document = has_separator ? arguments[0] : argument;
  const std::string separator = has_separator ? arguments[1].AsText() : ",";
  if (!IsDocument(document)) return nullptr;
  // An object gives its member names here; JoinValues is the one that gives values.
  return document.IsArray() ? JoinTexts(ValuesOf(document), separator)
                            : StrJoin(document.Members().Names(), separator);
}

TJson JoinValues(const TJson& argument) {
  const TJsonArray& arguments = argument.Items();
  if (arguments.size() < 2 || !IsDocument(arguments[0]) || !arguments[1].IsString()) return nullptr;
  std::vector<const TJson*> values = ValuesOf(arguments[0]);
  if (arguments.size() > 2) {
    if (!arguments[2].IsString()) return nullptr;
    // Each row's pointer is replaced by one to the named member, or by null where the row has
    // none. Rows {"n":1} and {"m":2} joined by "n" give just "1".
    for (const TJson*& value : values) value = value->Members().FindIgnoreCase(arguments[2].AsText());
  } else if (!arguments[0].IsObject()) {
    return nullptr;
  }
  return JoinTexts(values, arguments[1].AsText());
}

TJson Get(const TJson& argument) {
  const TJsonArray& arguments = argument.Items();
  if (arguments.size() != 3 || !arguments[0].IsObject()) return nullptr;
  const TStrings path = StrSplit(TextOf(arguments[1]), ".");
  // FindPath would answer an empty path with the whole object, so that case is sent to the
  // default. A member that exists but is null is returned as null, not as the default.
  const TJson* found = path.empty() ? nullptr : FindPath(arguments[0], path);
  return found ? *found : arguments[2];
}

TJson Count(const TJson& argument) {
  return IsDocument(argument) ? TJson(argument.Items().size() + argument.Members().size()) : TJson();
}

TJson First(const TJson& argument) {
  const TJsonArray& arguments = argument.Items();
  return IsListWithIntegers(arguments, 1) ? Range(arguments[0].Items(), 0, *arguments[1].AsInteger())
                                          : TJson();
}

TJson Last(const TJson& argument) {
  const TJsonArray& arguments = argument.Items();
  if (!IsListWithIntegers(arguments, 1)) return nullptr;
  const int64_t count = std::ssize(arguments[0].Items());
  // Raising a negative number to 0 first keeps the subtraction from overflowing. Asking for 9 of 5
  // items starts at -4, which Range moves to 0.
  return Range(arguments[0].Items(), count - std::max<int64_t>(*arguments[1].AsInteger(), 0), count);
}

TJson Slice(const TJson& argument) {
  const TJsonArray& arguments = argument.Items();
  if (!IsListWithIntegers(arguments, 2)) return nullptr;
  const int64_t count = std::ssize(arguments[0].Items());
  const int64_t start = *arguments[1].AsInteger(), end = *arguments[2].AsInteger();
  // Negative positions count from the end, and an end of 0 is the end of the list: with five
  // items, -2 and 0 become 3 to 5. A start past the end falls on the last item, so 9 and 0 give 4
  // to 5.
  return Range(arguments[0].Items(), start < 0 ? start + count : std::min(start, count - 1),
               end <= 0 ? end + count : end);
}

TJson Csv(const TJson& argument) {
  const TJsonArray& arguments = argument.Items();
  if (arguments.size() < 2 || !IsDocument(arguments[0]) || !arguments[1].IsString()) return nullptr;
  const std::string separator = arguments[1].AsText();
  const TStrings columns = CsvColumns(arguments);
  // The heading is written even when there are no rows, and its names are not quoted. Every line,
  // the last included, ends in CR LF.
  std::string text = StrJoin(columns, separator) + "\r\n";
  for (const TJson* row : ValuesOf(arguments[0])) {
    if (!IsDocument(*row)) continue;
    TStrings cells;
    for (const std::string& column : columns) cells.push_back(CsvCell(*row, column));
    text += StrJoin(cells, separator) + "\r\n";
  }
  return text;
}

// Sections repeat over lists but not over members, so this lets a template walk through an object
// with {{key}} and {{value}}.
TJson Items(const TJson& argument) {
  if (!argument.IsObject()) return nullptr;
  TJsonArray items;
  for (const auto& [name, value] : argument.Members())
    items.emplace_back(TJsonObject{{"key", name}, {"value", value}});
  return items;
}

TJson Iif(const TJson& argument) {
  const TJsonArray& arguments = argument.Items();
  // Both outcomes were computed before this call, so a helper in the one not chosen has run as
  // well.
  return arguments.size() == 3 ? arguments[IsTrueCondition(arguments[0]) ? 1 : 2] : TJson();
}

}  // namespace zorv::helpers
