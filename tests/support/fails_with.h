// FailsWith(part): a matcher for "running this throws an exception whose
// message contains `part`". Use it on a lambda:
//   EXPECT_THAT([&] { readSpriteFile(path); }, FailsWith("No such file"));
// Any std::exception counts (SpriteError, Python errors seen from C++, ...);
// FailsWith<SpriteFileError>("...") also checks the exception's type.
// Needs GTest::gmock (the CMake test helpers link it).
#pragma once

#include <gmock/gmock.h>

#include <exception>
#include <string>

namespace qorl::test {

template <class Exception = std::exception>
auto FailsWith(const std::string& part) {
  return testing::ThrowsMessage<Exception>(testing::HasSubstr(part));
}

}  // namespace qorl::test
