#include "interpreter.h"
#include "python/binding.h"
#include "python/type.h"

namespace zorv {
namespace {

using Conversions = TInterpreterTest;
using Objects = TInterpreterTest;
using Types = TInterpreterTest;

TEST_F(Conversions, TreesDifferFromDocuments) {
  Exec("import datetime, enum\nclass Level(enum.IntEnum):\n  high = 2\n  def __str__(self): return 'high'");
  const TPythonClass value =
      Eval("[2**70, True, Level.high, {1}, b'x', datetime.datetime(2040, 3, 1, 4, 5, 6, 7)]");
  EXPECT_EQ(value.AsSuperObject(),
            R"(["1180591620717411303424",true,"high","{1}","x","2040-03-01 04:05:06.000007"])"_json);
  EXPECT_EQ(ReprOf(VariantToPy(value.AsVariant())),
            "['1180591620717411303424', True, 2, '{1}', 'x', (2040, 3, 1, 4, 5, 6, 3, 61, -1)]");
  EXPECT_EQ(ReprOf(JsonTreeToPyObject(R"({"a":[1,["b"]]})"_json)), "{'a': (1, ('b',))}");
  EXPECT_EQ(ReprOf(DocVariantToPy(5)), "None");
  // A float that has as_dict() is its dict in a document, and stays a float in a tree.
  Exec("class Measure(float):\n  def as_dict(self): return {'value': float(self)}");
  EXPECT_EQ(Eval("Measure(1.5)").AsVariant(), R"({"value":1.5})"_json);
  EXPECT_EQ(Eval("Measure(1.5)").AsSuperObject(), TJson(1.5));
  EXPECT_EQ(ReprOf(DateTimeToPyDatetime(DateTimeFromPy(value.GetItem(5).GetPyObject()))),
            "datetime.datetime(2040, 3, 1, 4, 5, 6)");
}

TEST_F(Conversions, RefuseWrongTypes) {
  EXPECT_THAT(RawUtf8ArrayFromPy(Eval("{'b': 1, 'a': 2}").GetPyObject()), ElementsAre("b", "a"));
  EXPECT_THAT(StringArrayFromPy(Eval("('é', None)").GetPyObject()), ElementsAre("é", ""));
  EXPECT_THAT(Int64ArrayFromPy(Eval("[1, -2]").GetPyObject()), ElementsAre(1, -2));
  EXPECT_EQ(ReprOf(StringArrayToPy({}, true)), "None");

  EXPECT_EQ(ERROR_OF(StringArrayFromPy(Eval("{}").GetPyObject())), "Invalid value for list argument");
  EXPECT_EQ(ERROR_OF(StringArrayFromPy(Eval("[b'x']").GetPyObject())), "Invalid value for str argument");
  EXPECT_EQ(ERROR_OF(Int64ArrayFromPy(Eval("()").GetPyObject())),
            "Invalid value for LdapClientEntry argument");
  EXPECT_EQ(ERROR_OF(DateTimeFromPy(Py_None)), "Value is not a datetime");
  Exec("import datetime\nclass Month13(datetime.datetime):\n  month = 13");
  EXPECT_EQ(ERROR_OF(DateTimeFromPy(Eval("Month13(2024, 1, 1)").GetPyObject())), "Value is not a datetime");
  EXPECT_THROW(IntegerFromPy(Eval("2**31").GetPyObject()), EInvalidArgument);
  EXPECT_THROW(Int64ArrayToPy(std::vector{int64_t{1} << 31}), EError);
}

TEST_F(Objects, MembersAreItemsOfDictsAndAttributesOfOthers) {
  Exec("import types");
  for (const char* maker : {"dict", "types.SimpleNamespace"}) {
    TPythonClass object = Eval(maker + std::string("(big=2**32 + 5, half=0.5, other=[1])"));
    EXPECT_EQ(object.GetAttrInteger("big"), 5);
    EXPECT_EQ(object.GetAttrInteger("half"), 0);
    EXPECT_EQ(object.GetAttrFloat("half"), 0.5);
    EXPECT_EQ(object.GetAttrString("other"), "[1]");
    EXPECT_TRUE(object.GetAttrObject("other").GetItem(5).IsNone());
    object.UpdateFromSuperObject(R"({"pair":[1,2]})"_json);
    object.SetAttr("big", 7);
    EXPECT_EQ(object.GetAttrObject("pair").Repr(), "(1, 2)");
    EXPECT_TRUE(object.GetAttr("big").IsNull());
  }
  EXPECT_EQ(Eval("{}").GetAttrString("missing"), "");
  EXPECT_THAT(ERROR_OF(Eval("1").GetAttrString("missing")), StartsWith("AttributeError: "));
  EXPECT_EQ(ERROR_OF(Eval("1").GetEnumerator()), "Object <class 'int'> is not iterable");
}

TEST_F(Objects, CallMethods) {
  const TPythonClass format = Eval("'{} {} {k}'");
  EXPECT_EQ(format.CallMethodRaw("format", MakeTuple(true, "é"), MakeDict({{"k", "[1]"_json}})).AsString(),
            "True é [1]");
  EXPECT_EQ(format.CallMethodSuperObject("format", "[1,null]"_json, R"({"k":[]})"_json).AsString(),
            "1 None ()");
  EXPECT_THAT(ERROR_OF(format.CallMethodSuperObject("format", "{}"_json, {})), StartsWith("TypeError: "));
  EXPECT_THAT(ERROR_OF(format.CallMethod("format", 1)), StartsWith("IndexError: "));
}

TEST_F(Objects, TheSearchPathIsPrunedByPrefix) {
  Exec(
      "import sys, pathlib\nsaved = sys.path[:]\n"
      "sys.path[:] = ['zorv/lib', 'ZORV', 'other', '', pathlib.PurePosixPath('zorvtools')]");
  SetupPythonEngine("zorv", "", {"ZORV", "extra"});
  EXPECT_EQ(Eval("[*map(str, sys.path)]").Repr(), "['zorv/lib', 'ZORV', 'zorvtools', 'extra']");
  Exec("sys.path[:] = saved");
}

struct TCounter {
  TCounter() { ++alive; }
  ~TCounter() { --alive; }

  void Init(const TArguments& call) { call.Parse("|i:Counter", {"total"}, total); }
  PyRef Add(const TArguments& call) {
    int amount = 0;
    call.Parse("i:add", amount);
    if (amount < 0) throw EError("negative");
    total += amount;
    return AsPyObject(*this);
  }
  PyRef Repr() const { return ToPy("<" + std::to_string(total) + ">"); }
  PyRef Item(PyObject* key) const { return ToPy(total + IntegerFromPy(key)); }
  void SetItem(PyObject*, PyObject* value) { total = IntegerFromPy(value); }
  size_t Length() const { return total; }

  static inline int alive = 0;
  int total = 0;
};

constexpr char kPrefix[] = "Counter: ";

TEST_F(Types, HoldANativeObject) {
  TPythonModule module("counting", "");
  TPythonType<TCounter, kPrefix>("Counter", "Counts.")
      .Init<&TCounter::Init>()
      .Positional<&TCounter::Add>("add", "")
      .Repr<&TCounter::Repr>()
      .GetItem<&TCounter::Item>()
      .SetItem<&TCounter::SetItem>()
      .Length<&TCounter::Length>()
      .Attribute(
          "total", "", [](TCounter& self) { return ToPy(self.total); },
          [](TCounter& self, PyObject* value) { self.total = IntegerFromPy(value); })
      .AddTo(module);
  Eval("globals()").SetAttrObject("m", ToPy(module));

  Exec("class Sub(m.Counter): pass\nc = Sub(total=2).add(3)\nc[0] = c.total\nc.total += 1");
  EXPECT_EQ(Eval("str(c), len(c), c[1], m.Counter").Repr(), "('<6>', 6, 7, <class 'counting.Counter'>)");
  EXPECT_EQ(UnwrapPyObject<TCounter>(Eval("c").GetPyObject())->total, 6);
  EXPECT_EQ(UnwrapPyObject<TCounter>(Py_None), nullptr);
  EXPECT_EQ(ReprOf(CreateInstance<TCounter>()), "<0>");
  EXPECT_EQ(ERROR_OF(Exec("c.add(-1)")), "Exception: Counter: negative");
  EXPECT_THAT(ERROR_OF(Exec("c.add()")), StartsWith("TypeError: add()"));
  EXPECT_THAT(ERROR_OF(Exec("del c.total")), StartsWith("AttributeError"));
  Exec("del c");
  EXPECT_EQ(TCounter::alive, 0);
}

}  // namespace
}  // namespace zorv
