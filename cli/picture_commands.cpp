// qorl-sprite import, sheet and gif: pictures in and out, through the same
// library as the editor's bundled plugins. Inputs are never written; every
// output appears only once complete.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

#include "cli/commands.h"
#include "cli/frame_options.h"
#include "format/sprite_file.h"
#include "pictures/picture_document.h"
#include "pictures/picture_exports.h"

namespace qorl::cli {

namespace {

using namespace qorl::pictures;

// The words of a command line: positional arguments, options that each
// take one value (those listed in `known`) and switches without one
// (`switches`, stored with the value "").
struct ParsedArgs {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> options;

  std::optional<std::string> option(const std::string& name) const {
    std::optional<std::string> value;
    for (const auto& [key, v] : options)
      if (key == name) value = v;
    return value;
  }
};

ParsedArgs parseArgs(const Args& args, const std::vector<std::string>& known, const Command& command,
                     const std::vector<std::string>& switches = {}) {
  const std::string usage = std::string("usage: qorl-sprite ") + command.name + " " + command.arguments;
  ParsedArgs parsed;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() > 1 && a[0] == '-') {
      const bool isSwitch = std::find(switches.begin(), switches.end(), a) != switches.end();
      if (!isSwitch && std::find(known.begin(), known.end(), a) == known.end())
        throw UsageError("unknown option " + a + "\n" + usage);
      if (!isSwitch && i + 1 >= args.size()) throw UsageError(a + " needs a value\n" + usage);
      for (const auto& [key, v] : parsed.options)
        if (key == a) throw UsageError(a + " given twice\n" + usage);
      parsed.options.emplace_back(a, isSwitch ? std::string() : args[++i]);
    } else {
      parsed.positional.push_back(a);
    }
  }
  return parsed;
}

std::string required(const ParsedArgs& parsed, const std::string& name, const Command& command) {
  const std::optional<std::string> value = parsed.option(name);
  if (!value || value->empty())
    throw UsageError(name + " is needed\nusage: qorl-sprite " + command.name + " " + command.arguments);
  return *value;
}

void oneDocument(const ParsedArgs& parsed, const Command& command) {
  if (parsed.positional.size() != 1)
    throw UsageError(std::string("give exactly one document\nusage: qorl-sprite ") + command.name + " " +
                     command.arguments);
}

// --size, --zoom and --filter as given; FrameGeometry fills in what is left out.
FrameGeometry geometryOptions(const Sprite& sprite, const ParsedArgs& parsed,
                              std::optional<int64_t> animation) {
  std::optional<int> width, height;
  std::optional<double> zoom;
  if (const auto size = parsed.option("--size")) {
    const FrameSize s = parseFrameSize(*size);
    width = s.width;
    height = s.height;
  }
  if (const auto z = parsed.option("--zoom")) zoom = parseZoom(*z);
  FrameGeometry geometry = chooseGeometry(sprite, width, height, zoom, animation);
  if (const auto filter = parsed.option("--filter")) geometry.filter = parseFilter(*filter);
  return geometry;
}

const char* plural(size_t n, const char* one, const char* many) { return n == 1 ? one : many; }

}  // namespace

int runImport(const Args& args) {
  const Command& command = findCommand("import");
  const ParsedArgs parsed = parseArgs(args, {"-o"}, command);
  const std::string output = required(parsed, "-o", command);
  if (parsed.positional.empty())
    throw UsageError(std::string("give at least one picture\nusage: qorl-sprite import ") +
                     command.arguments);
  checkOutputs({output}, parsed.positional);
  const Sprite sprite = importPictures(parsed.positional);
  writeSpriteFile(sprite, output);
  const size_t n = frameCounts(sprite).at(0);  // an animated GIF gives a frame for each of its own
  std::printf("%s: %zu %s, 1 animation of %zu %s\n", output.c_str(), n, plural(n, "image", "images"), n,
              plural(n, "frame", "frames"));
  return kExitOk;
}

namespace {

// One of `choices` for option `name`, or the first when it is left out.
std::string choice(const ParsedArgs& parsed, const std::string& name,
                   const std::vector<std::string>& choices) {
  const std::optional<std::string> value = parsed.option(name);
  if (!value) return choices.front();
  if (std::find(choices.begin(), choices.end(), *value) == choices.end()) {
    std::string list;
    for (const std::string& c : choices) list += (list.empty() ? "" : " or ") + c;
    throw UsageError(name + " needs " + list + ", not \"" + *value + "\"");
  }
  return *value;
}

SheetOptions sheetOptions(const ParsedArgs& parsed) {
  SheetOptions o;
  // --columns alone asks for the grid, as it did before packing came.
  const bool grid = parsed.option("--pack") ? choice(parsed, "--pack", {"maxrects", "grid"}) == "grid"
                                            : parsed.option("--columns").has_value();
  o.packing = grid ? SheetPacking::Grid : SheetPacking::MaxRects;
  for (const char* only : grid ? std::vector<const char*>{"--padding", "--extrude", "--power-of-two"}
                               : std::vector<const char*>{"--columns"}) {
    if (parsed.option(only))
      throw UsageError(std::string(only) + " applies to --pack " + (grid ? "maxrects" : "grid") + " only");
  }
  auto number = [&](const char* name, int64_t low, int64_t high, int fallback) {
    const std::optional<std::string> value = parsed.option(name);
    return value ? static_cast<int>(parseWholeNumber(name, *value, low, high)) : fallback;
  };
  o.columns = number("--columns", 1, kMaxPictureSide, 0);
  o.padding = number("--padding", 0, kMaxPadding, o.padding);
  o.extrude = number("--extrude", 0, kMaxExtrude, 0);
  o.maxSize = number("--max-size", 1, kMaxPictureSide, kMaxPictureSide);
  o.powerOfTwo = parsed.option("--power-of-two").has_value();
  o.format = choice(parsed, "--format", {"hash", "array"}) == "hash" ? AtlasFormat::Hash : AtlasFormat::Array;
  return o;
}

}  // namespace

int runSheet(const Args& args) {
  const Command& command = findCommand("sheet");
  const ParsedArgs parsed = parseArgs(args,
                                      {"-o", "--data", "--size", "--zoom", "--columns", "--pack", "--padding",
                                       "--extrude", "--max-size", "--format", "--filter"},
                                      command, {"--power-of-two"});
  oneDocument(parsed, command);
  const std::string sheetPath = required(parsed, "-o", command),
                    atlasPath = required(parsed, "--data", command);
  if (formatForPath(sheetPath) != PictureFormat::Png)
    throw UsageError("the sheet is a PNG picture: name it .png, not " + sheetPath);
  const SheetOptions options = sheetOptions(parsed);
  const std::string& input = parsed.positional[0];
  checkOutputs({sheetPath, atlasPath}, {input});
  const Sprite sprite = loadDocument(input);
  const FrameGeometry geometry = geometryOptions(sprite, parsed, std::nullopt);
  const SheetSummary sheet = exportSheet(sprite, sheetPath, atlasPath, geometry, options);
  if (options.packing == SheetPacking::Grid) {
    std::printf("%s: %zu %s in %d x %d cells of %dx%d pixels; atlas %s\n", sheetPath.c_str(), sheet.frames,
                plural(sheet.frames, "frame", "frames"), sheet.grid.columns, sheet.grid.rows,
                sheet.grid.cellWidth, sheet.grid.cellHeight, atlasPath.c_str());
  } else {
    std::printf("%s: %zu %s packed as %zu %s in %dx%d pixels; atlas %s\n", sheetPath.c_str(), sheet.frames,
                plural(sheet.frames, "frame", "frames"), sheet.stored,
                plural(sheet.stored, "rectangle", "rectangles"), sheet.width, sheet.height,
                atlasPath.c_str());
  }
  return kExitOk;
}

int runGif(const Args& args) {
  const Command& command = findCommand("gif");
  const ParsedArgs parsed = parseArgs(args, {"-o", "--anim", "--size", "--zoom", "--filter"}, command);
  oneDocument(parsed, command);
  const std::string output = required(parsed, "-o", command);
  const int64_t animation =
      parsed.option("--anim") ? parseWholeNumber("--anim", *parsed.option("--anim"), 1, INT32_MAX) - 1 : 0;
  const std::string& input = parsed.positional[0];
  checkOutputs({output}, {input});
  const Sprite sprite = loadDocument(input);
  const std::vector<size_t> counts = frameCounts(sprite);
  if (static_cast<uint64_t>(animation) >= counts.size()) {
    throw CommandError(input + ": there is no animation " + std::to_string(animation + 1) +
                       ": the document has " + std::to_string(counts.size()));
  }
  const FrameGeometry geometry = geometryOptions(sprite, parsed, animation);
  exportGif(sprite, animation, output, geometry);
  const size_t n = counts[size_t(animation)];
  const std::vector<int> durations = frameDurations(sprite, animation);
  const bool even =
      std::adjacent_find(durations.begin(), durations.end(), std::not_equal_to<>()) == durations.end();
  int64_t total = 0;
  for (int d : durations) total += d;
  std::printf(
      "%s: %zu %s of %dx%d pixels, %s\n", output.c_str(), n, plural(n, "frame", "frames"), geometry.width,
      geometry.height,
      (even ? std::to_string(durations.at(0)) + " ms each" : std::to_string(total) + " ms in all").c_str());
  return kExitOk;
}

}  // namespace qorl::cli
