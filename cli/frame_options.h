// Option values shared by the commands that draw frames (render, sheet,
// gif): each throws UsageError with a message that names the option.
#pragma once

#include <cstdint>
#include <string>

#include "cli/commands.h"
#include "render/drawing.h"

namespace qorl::cli {

struct FrameSize {
  int width = 0;
  int height = 0;
};

// "WIDTHxHEIGHT", each side from 1 to the largest frame side.
FrameSize parseFrameSize(const std::string& text);
// Any finite number: a whole number as the view uses, or a fraction.
double parseZoom(const std::string& text);
// --scale: a finite number above 0.
double parseScale(const std::string& text);
// --filter: "nearest" or "linear".
TextureFilter parseFilter(const std::string& text);
// A whole number from `low` to `high`.
int64_t parseWholeNumber(const std::string& option, const std::string& text, int64_t low, int64_t high);

}  // namespace qorl::cli
