/*
 * Resolves an XDG folder from its variable or from $HOME, and appends qorl/name to it.
 */
#include "platform/user_folders.h"

#include <cstdlib>

namespace qorl::platform {

namespace {

bool isAbsolute(const char* path) { return path && path[0] == '/'; }

}  // namespace

std::string user_folder(UserFolder kind) {
  struct Rule {
    const char* variable;
    const char* underHome;
  };
  static constexpr Rule kRules[] = {
      {"XDG_CONFIG_HOME", "/.config"},
      {"XDG_CACHE_HOME", "/.cache"},
      {"XDG_DATA_HOME", "/.local/share"},
  };
  // kRules is indexed by the enum's value, so its rows must stay in the enum's order: config,
  // cache, data.
  const Rule& rule = kRules[static_cast<int>(kind)];
  const char* own = std::getenv(rule.variable);
  if (isAbsolute(own)) return own;
  const char* home = std::getenv("HOME");
  if (!isAbsolute(home)) return "";
  std::string base = home;
  // A trailing slash is dropped, so "/home/u/" gives "/home/u/.config"; a HOME of "/" gives
  // "/.config" rather than "//.config".
  if (base.size() > 1 && base.back() == '/') base.pop_back();
  return (base == "/" ? "" : base) + rule.underHome;
}

std::string qorl_user_path(UserFolder kind, const std::string& name) {
  const std::string folder = user_folder(kind);
  return folder.empty() ? "" : folder + "/qorl/" + name;
}

}  // namespace qorl::platform
