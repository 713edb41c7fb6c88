#pragma once

#include <string>

#include "native/testing.h"
#include "python/object.h"

namespace zorv {

// Both work in the module __main__ of an interpreter that starts with the first use.
TPythonClass Eval(const std::string& expression);
void Exec(const std::string& statements);

inline std::string ReprOf(const PyRef& object) { return PyObjectReprText(object.Get()); }

class TInterpreterTest : public testing::Test {
 protected:
  void SetUp() override { Exec(""); }
  void TearDown() override { EXPECT_EQ(PyErr_Occurred(), nullptr); }
};

}  // namespace zorv
