// EmbeddedInterpreter: a GoogleTest environment that starts the embedded
// Python interpreter before the first test of a program and ends it after
// the last. Register it once per test program:
//
//   ::testing::Environment* const kInterpreter =
//       ::testing::AddGlobalTestEnvironment(new qorl::test::EmbeddedInterpreter);
#pragma once

#include <gtest/gtest.h>
#include <pybind11/embed.h>

#include <memory>

namespace qorl::test {

// Hidden like the pybind11 types it holds (test programs may build with
// hidden visibility).
class [[gnu::visibility("hidden")]] EmbeddedInterpreter : public ::testing::Environment {
 public:
  void SetUp() override { interpreter_ = std::make_unique<pybind11::scoped_interpreter>(); }
  void TearDown() override { interpreter_.reset(); }

 private:
  std::unique_ptr<pybind11::scoped_interpreter> interpreter_;
};

}  // namespace qorl::test
