// The one rule for the user's XDG folders, which settings, recovery copies
// and the user's plugins all follow.
#include "platform/user_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using qorl::platform::qorl_user_path;
using qorl::platform::user_folder;
using qorl::platform::UserFolder;

// Sets (or, for nullopt, unsets) a variable for the test's duration.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  ~ScopedEnv() { set(old_); }

 private:
  void set(const std::optional<std::string>& value) {
    if (value)
      ::setenv(name_, value->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  const char* name_;
  std::optional<std::string> old_;
};

TEST(UserFolders, TheVariableWhenAbsoluteElseUnderAnAbsoluteHomeElseNone) {
  const struct {
    UserFolder kind;
    const char* variable;
    std::optional<std::string> value, home;
    const char* expected;
  } cases[] = {
      {UserFolder::config, "XDG_CONFIG_HOME", "/cfg", "/home/ann", "/cfg"},
      {UserFolder::config, "XDG_CONFIG_HOME", std::nullopt, "/home/ann", "/home/ann/.config"},
      {UserFolder::cache, "XDG_CACHE_HOME", "rel", "/home/ann/", "/home/ann/.cache"},
      {UserFolder::data, "XDG_DATA_HOME", "", "/home/ann", "/home/ann/.local/share"},
      {UserFolder::data, "XDG_DATA_HOME", "/d", std::nullopt, "/d"},
      {UserFolder::cache, "XDG_CACHE_HOME", std::nullopt, "/", "/.cache"},
      // Neither: a relative home would make the folder depend on the
      // working directory.
      {UserFolder::config, "XDG_CONFIG_HOME", "rel", "home/ann", ""},
      {UserFolder::cache, "XDG_CACHE_HOME", std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    ScopedEnv variable(c.variable, c.value);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(user_folder(c.kind), c.expected)
        << c.variable << "=" << c.value.value_or("(unset)") << " HOME=" << c.home.value_or("(unset)");
  }
}

TEST(UserFolders, TheProgramsPlaceIsNoneWithoutAFolder) {
  ScopedEnv data("XDG_DATA_HOME", "/d");
  EXPECT_EQ(qorl_user_path(UserFolder::data, "plugins"), "/d/qorl/plugins");
  ScopedEnv noData("XDG_DATA_HOME", std::nullopt);
  ScopedEnv noHome("HOME", std::nullopt);
  EXPECT_EQ(qorl_user_path(UserFolder::data, "plugins"), "");
}

}  // namespace
