// The user's folders by the XDG base directory rules, one fallback for all:
// $XDG_CONFIG_HOME, $XDG_CACHE_HOME or $XDG_DATA_HOME when it is an absolute
// path, else ~/.config, ~/.cache or ~/.local/share when $HOME is absolute;
// else none (a relative variable is ignored as if unset, so that a folder
// never depends on the working directory).
#pragma once

#include <string>

namespace qorl::platform {

enum class UserFolder { config, cache, data };

// The folder of that kind, or "" when there is none.
std::string user_folder(UserFolder kind);

// The program's own place in it, user_folder(kind) + "/qorl/" + name, or ""
// when there is no such folder.
std::string qorl_user_path(UserFolder kind, const std::string& name);

}  // namespace qorl::platform
