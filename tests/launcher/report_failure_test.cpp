// The failure report's text, as it reaches standard error without a display.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "launcher/startup.h"

namespace qorl {
namespace {

// Clears both display variables so that report_failure writes to standard error, which is captured
// and returned.
std::string reported(int code, const std::string& text) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  testing::internal::CaptureStderr();
  report_failure(code, text.c_str());
  return testing::internal::GetCapturedStderr();
}

// The limit covers the system text too: "Permission denied\n" is 18 characters, leaving 1005 y's,
// and the final newline makes 1024.
TEST(ReportFailure, SystemTextThenTheLaunchersTextCutAt1023Characters) {
  EXPECT_EQ(reported(ENOENT, "Opening archive"), "No such file or directory\nOpening archive\n");
  EXPECT_EQ(reported(0, "Could not get Script info\n"), "Could not get Script info\n\n");
  EXPECT_EQ(reported(0, std::string(2000, 'x')), std::string(1023, 'x') + "\n");
  std::string with_system = reported(EACCES, std::string(2000, 'y'));
  EXPECT_EQ(with_system.size(), 1024u);
  EXPECT_EQ(with_system.rfind("Permission denied\nyyy", 0), 0u);
}

}  // namespace
}  // namespace qorl
