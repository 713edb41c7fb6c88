#include "base/errors.h"

#include "native/testing.h"

namespace zorv {
namespace {

TEST(Errors, NameTheirClass) {
  EXPECT_EQ(ErrorClassName(EConvertError("x")), "EConvertError");
  EXPECT_EQ(ErrorClassName(std::runtime_error("x")), "runtime_error");
  const EError& base = ENotAvailable("x");
  EXPECT_EQ(ErrorClassName(base), "ENotAvailable");
}

}  // namespace
}  // namespace zorv
