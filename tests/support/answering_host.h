// For session tests without a window:
//
//   AnsweringHost   a CommandHost (session/command_host.h) answering as a
//                   person could: one more than the number offered (within
//                   its maximum), the first of the choices; the messages it
//                   was shown kept in `messages`
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "session/command_host.h"

namespace qorl::test {

class AnsweringHost : public CommandHost {
 public:
  std::vector<std::string> messages;

  std::optional<long> askNumber(const std::string&, const std::string&, long value, long,
                                long maximum) override {
    return std::min(value + 1, maximum);
  }
  std::optional<size_t> askChoice(const std::string&, const std::string&,
                                  const std::vector<std::string>&) override {
    return 0;
  }
  void showMessage(const std::string& text, const std::string&) override { messages.push_back(text); }
};

}  // namespace qorl::test
