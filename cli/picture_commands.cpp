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
#include "pictures/animation_names.h"
#include "pictures/picture_document.h"
#include "pictures/picture_exports.h"

namespace qorl::cli {

namespace {

using namespace qorl::pictures;

// The words of a command line: positional arguments, options that each
// take one value (those listed in `known`) and switches without one
// (`switches`, stored with the value "").
struct ParsedArgs {
  // Words that are neither options nor option values, in command-line order.
  std::vector<std::string> positional;
  // Each option given, paired with its value and kept in command-line order; a switch's value is
  // "". A list rather than a map keeps repeats and their order.
  std::vector<std::pair<std::string, std::string>> options;

  // The last value given for `name`, or nothing when it is absent. A switch that was given yields
  // "", so callers test has_value rather than the text.
  std::optional<std::string> option(const std::string& name) const {
    std::optional<std::string> value;
    for (const auto& [key, v] : options)
      if (key == name) value = v;
    return value;
  }
  // Every value of an option that may be repeated, in order.
  std::vector<std::string> all(const std::string& name) const {
    std::vector<std::string> values;
    for (const auto& [key, v] : options)
      if (key == name) values.push_back(v);
    return values;
  }
};

// Options that may be given more than once.
const std::vector<std::string> kRepeatable = {"--anim"};

// Walks the words once: a word longer than one character that starts with '-' is an option, looked
// up in `switches` and then `known`, and any other word, a lone "-" included, is positional. Every
// error is a UsageError that ends with the command's usage line. Example: {"doc.sprite", "-o",
// "a.png", "-o", "b.png"} with "-o" known and not repeatable stops at the second "-o" with "-o
// given twice".
ParsedArgs parseArgs(const Args& args, const std::vector<std::string>& known, const Command& command,
                     const std::vector<std::string>& switches = {},
                     const std::vector<std::string>& repeatable = {}) {
  const std::string usage = std::string("usage: qorl-sprite ") + command.name + " " + command.arguments;
  ParsedArgs parsed;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A word that follows a value-taking option is consumed as its value by ++i below and never
    // reaches this test, so "--zoom -3" passes -3 as a value.
    if (a.size() > 1 && a[0] == '-') {
      const bool isSwitch = std::find(switches.begin(), switches.end(), a) != switches.end();
      if (!isSwitch && std::find(known.begin(), known.end(), a) == known.end())
        throw UsageError("unknown option " + a + "\n" + usage);
      if (!isSwitch && i + 1 >= args.size()) throw UsageError(a + " needs a value\n" + usage);
      const bool repeats = std::find(repeatable.begin(), repeatable.end(), a) != repeatable.end();
      for (const auto& [key, v] : parsed.options)
        if (key == a && !repeats) throw UsageError(a + " given twice\n" + usage);
      // A switch leaves the next word alone; an option takes args[++i], which also skips that word
      // in the loop.
      parsed.options.emplace_back(a, isSwitch ? std::string() : args[++i]);
    } else {
      parsed.positional.push_back(a);
    }
  }
  return parsed;
}

// An empty value counts as missing, so `-o ""` fails just as leaving -o out does.
std::string required(const ParsedArgs& parsed, const std::string& name, const Command& command) {
  const std::optional<std::string> value = parsed.option(name);
  if (!value || value->empty())
    throw UsageError(name + " is needed\nusage: qorl-sprite " + command.name + " " + command.arguments);
  return *value;
}

// These commands take exactly one document; zero or several positional words are a usage error.
void oneDocument(const ParsedArgs& parsed, const Command& command) {
  if (parsed.positional.size() != 1)
    throw UsageError(std::string("give exactly one document\nusage: qorl-sprite ") + command.name + " " +
                     command.arguments);
}

// --scale, or --size and --zoom, and --filter, read and checked before the
// document is; geometry() fills in what is left out from the document.
class GeometryOptions {
 public:
  // Each option is parsed when the object is built, so a bad --size, --zoom, --scale or --filter
  // fails before any document is read. Because every option is already collected, --scale
  // conflicts with --size or --zoom whatever their order on the line.
  explicit GeometryOptions(const ParsedArgs& parsed) {
    if (const auto size = parsed.option("--size")) size_ = parseFrameSize(*size);
    if (const auto zoom = parsed.option("--zoom")) zoom_ = parseZoom(*zoom);
    if (const auto scale = parsed.option("--scale")) {
      if (size_ || zoom_) throw UsageError("--scale sets the size and zoom: leave out --size and --zoom");
      scale_ = parseScale(*scale);
    }
    if (const auto filter = parsed.option("--filter")) filter_ = parseFilter(*filter);
  }

  // With --scale the size comes from scaledFrames for the animation. Otherwise chooseGeometry gets
  // the size and zoom that were given, and nothing for those left out. An explicit --filter then
  // overrides the filter that either path chose.
  FrameGeometry geometry(const Sprite& sprite, std::optional<int64_t> animation) const {
    FrameGeometry geometry =
        scale_ ? scaledFrames(sprite, *scale_, animation)
               : chooseGeometry(sprite, size_ ? std::optional<int>(size_->width) : std::nullopt,
                                size_ ? std::optional<int>(size_->height) : std::nullopt, zoom_, animation);
    if (filter_) geometry.filter = *filter_;
    return geometry;
  }

 private:
  // Each field stays empty when its option is left out; this is how geometry() tells a given value
  // from a default.
  std::optional<FrameSize> size_;
  std::optional<double> zoom_, scale_;
  std::optional<TextureFilter> filter_;
};

// The animations --anim names (numbers from 1 or names), in order; a
// UsageError for a number below 1, CommandError for one the document lacks.
std::vector<int64_t> animationOptions(const Sprite& sprite, const ParsedArgs& parsed,
                                      const std::string& input) {
  // Indices here are 0-based although the user counts from 1. Example: with "--anim 2 --anim
  // walk", where walk is the second animation, both resolve to index 1 and the message reads
  // "animation 2 is given twice".
  std::vector<int64_t> chosen;
  for (const std::string& text : parsed.all("--anim")) {
    // A number counts from 1; anything else is an animation's name.
    if (!text.empty() && text.find_first_not_of("-+0123456789") == std::string::npos)
      parseWholeNumber("--anim", text, 1, INT64_MAX);
    // The digit check above only turns a number below 1, or one that cannot be read, into a
    // UsageError; its result is dropped, and findAnimation reads the text itself as a number or a
    // name.
    const std::optional<int64_t> found = findAnimation(sprite, text);
    // The text is shown bare when it is all digits and in quotes otherwise, so 7 reads as a number
    // and "walk" as a name.
    if (!found) {
      throw CommandError(
          input + ": there is no animation " +
          (text.find_first_not_of("0123456789") == std::string::npos ? text : "\"" + text + "\"") +
          ": the document has " + std::to_string(sprite.animations().size()));
    }
    // The same animation named twice, whether by number, by name or one of each, is refused rather
    // than exported twice.
    if (std::find(chosen.begin(), chosen.end(), *found) != chosen.end())
      throw UsageError("--anim " + text + ": animation " + std::to_string(*found + 1) + " is given twice");
    chosen.push_back(*found);
  }
  return chosen;
}

// The singular is used only for exactly 1, so 0 gives "0 frames".
const char* plural(size_t n, const char* one, const char* many) { return n == 1 ? one : many; }

}  // namespace

// Parses the options, checks the output against the inputs, builds one document from all the
// pictures and writes it. checkOutputs runs before any picture is read or anything is written.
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
  // at(0) throws if the imported document has no animation instead of reading past the list; the
  // same count is printed for images and for frames.
  const size_t n = frameCounts(sprite).at(0);  // an animated GIF gives a frame for each of its own
  std::printf("%s: %zu %s, 1 animation of %zu %s\n", output.c_str(), n, plural(n, "image", "images"), n,
              plural(n, "frame", "frames"));
  return kExitOk;
}

namespace {

// One of `choices` for option `name`, or the first when it is left out.
std::string choice(const ParsedArgs& parsed, const std::string& name,
                   const std::vector<std::string>& choices) {
  // Matching is exact and case-sensitive. Example: --format xml gives `--format needs hash or
  // array or libgdx, not "xml"`.
  const std::optional<std::string> value = parsed.option(name);
  // A left-out option takes the first choice as its default.
  if (!value) return choices.front();
  if (std::find(choices.begin(), choices.end(), *value) == choices.end()) {
    std::string list;
    for (const std::string& c : choices) list += (list.empty() ? "" : " or ") + c;
    throw UsageError(name + " needs " + list + ", not \"" + *value + "\"");
  }
  return *value;
}

// Grid packing is chosen by --pack grid, or, when --pack is absent, by --columns alone. Each
// packing refuses the options that belong only to the other. Example: "--columns 4" alone gives
// Grid, while "--columns 4 --pack maxrects" is a UsageError.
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
  // Reads a whole-number option within [low, high], or gives `fallback` when the option is left
  // out.
  auto number = [&](const char* name, int64_t low, int64_t high, int fallback) {
    const std::optional<std::string> value = parsed.option(name);
    return value ? static_cast<int>(parseWholeNumber(name, *value, low, high)) : fallback;
  };
  o.columns = number("--columns", 1, kMaxPictureSide, 0);
  // Padding falls back to the value SheetOptions starts with; the other numbers fall back to the
  // fixed values written here.
  o.padding = number("--padding", 0, kMaxPadding, o.padding);
  o.extrude = number("--extrude", 0, kMaxExtrude, 0);
  o.maxSize = number("--max-size", 1, kMaxPictureSide, kMaxPictureSide);
  o.powerOfTwo = parsed.option("--power-of-two").has_value();
  const std::string format = choice(parsed, "--format", {"hash", "array", "libgdx"});
  o.format = format == "hash"    ? AtlasFormat::Hash
             : format == "array" ? AtlasFormat::Array
                                 : AtlasFormat::Libgdx;
  // The libgdx conflict is checked before --keys is read, so a libgdx atlas with any --keys value
  // reports the conflict rather than a bad choice.
  if (o.format == AtlasFormat::Libgdx && parsed.option("--keys"))
    throw UsageError(
        "--keys names the frames of a JSON atlas; a libgdx atlas names them after their animations");
  if (const auto godot = parsed.option("--godot")) o.godotPath = *godot;
  // Without --keys the frames are keyed by names.
  o.keys = choice(parsed, "--keys", {"names", "index"}) == "index" ? AtlasKeys::Index : AtlasKeys::Names;
  return o;
}

}  // namespace

// Every option is parsed and checked and the outputs are checked before the document is loaded.
// --anim can be resolved only after loading, because names refer to the document's animations.
// Geometry and export come last.
int runSheet(const Args& args) {
  const Command& command = findCommand("sheet");
  const ParsedArgs parsed =
      parseArgs(args,
                {"-o", "--data", "--size", "--zoom", "--scale", "--columns", "--pack", "--padding",
                 "--extrude", "--max-size", "--format", "--filter", "--keys", "--godot", "--anim"},
                command, {"--power-of-two"}, kRepeatable);
  oneDocument(parsed, command);
  const std::string sheetPath = required(parsed, "-o", command),
                    atlasPath = required(parsed, "--data", command);
  // Only the sheet's file name is checked here; the atlas path is taken as given.
  if (formatForPath(sheetPath) != PictureFormat::Png)
    throw UsageError("the sheet is a PNG picture: name it .png, not " + sheetPath);
  SheetOptions options = sheetOptions(parsed);
  const GeometryOptions geometryOptions(parsed);
  const std::string& input = parsed.positional[0];
  // The Godot file joins the checked outputs only when --godot was given.
  checkOutputs(options.godotPath.empty() ? std::vector<std::string>{sheetPath, atlasPath}
                                         : std::vector<std::string>{sheetPath, atlasPath, options.godotPath},
               {input});
  const Sprite sprite = loadDocument(input);
  options.animations = animationOptions(sprite, parsed, input);
  // No single animation is passed, unlike gif, webp and apng.
  const FrameGeometry geometry = geometryOptions.geometry(sprite, std::nullopt);
  const SheetSummary sheet = exportSheet(sprite, sheetPath, atlasPath, geometry, options);
  // Grid packing reports its cell layout. Otherwise the report gives the number of stored
  // rectangles next to the number of frames.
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

namespace {

// Picks the writer, and the extra option each format accepts: --matte for GIF, --quality for WebP.
enum class AnimationFormat { Gif, Webp, Apng };

// --matte RRGGBB (a leading '#' allowed).
MatteColour parseMatte(const std::string& text) {
  // Example: "#ff8000" and "ff8000" both give red 255, green 128 and blue 0.
  const std::string digits = !text.empty() && text[0] == '#' ? text.substr(1) : text;
  if (digits.size() != 6 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    throw UsageError("--matte needs a colour as six hexadecimal digits RRGGBB, not \"" + text + "\"");
  // Six hex digits were already checked, so stoul reads them without error into 24 bits; shifting
  // by 16 and 8 and truncating to uint8_t splits that into red, green and blue.
  const unsigned long value = std::stoul(digits, nullptr, 16);
  return MatteColour{uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

// gif, webp and apng: one animation, each frame its own duration.
int exportAnimation(const Args& args, const char* name, AnimationFormat format) {
  // --anim is not passed as repeatable here, so giving it twice is a UsageError from parseArgs;
  // only one animation is exported.
  const Command& command = findCommand(name);
  std::vector<std::string> known = {"-o", "--anim", "--size", "--zoom", "--scale", "--filter"};
  // The format-specific options are known only to their own format, so --matte given to webp is an
  // "unknown option".
  if (format == AnimationFormat::Gif) known.push_back("--matte");
  if (format == AnimationFormat::Webp) known.push_back("--quality");
  const ParsedArgs parsed = parseArgs(args, known, command);
  oneDocument(parsed, command);
  const std::string output = required(parsed, "-o", command);
  const GeometryOptions geometryOptions(parsed);
  std::optional<MatteColour> matte;
  if (const auto text = parsed.option("--matte")) matte = parseMatte(*text);
  WebpOptions webp;
  // Quality is a whole number from 0 to 100, passed on as a float; when it is left out,
  // WebpOptions keeps its own default.
  if (const auto text = parsed.option("--quality"))
    webp.quality = float(parseWholeNumber("--quality", *text, 0, 100));
  const std::string& input = parsed.positional[0];
  checkOutputs({output}, {input});
  const Sprite sprite = loadDocument(input);
  const std::vector<size_t> counts = frameCounts(sprite);
  const std::vector<int64_t> animations = animationOptions(sprite, parsed, input);
  // animationOptions runs first, so an --anim that names a missing animation reports that. With no
  // --anim and no animations, this gives the same message that "--anim 1" would.
  if (counts.empty()) throw CommandError(input + ": there is no animation 1: the document has 0");
  // Without --anim, the first animation (index 0) is exported.
  const int64_t animation = animations.empty() ? 0 : animations.front();
  // The chosen animation reaches both scaledFrames and chooseGeometry through geometry().
  const FrameGeometry geometry = geometryOptions.geometry(sprite, animation);
  switch (format) {
    case AnimationFormat::Gif: {
      const ThresholdedPixels thresholded =
          exportGif(sprite, animation, output, geometry, std::nullopt, matte);
      // GIF keeps only full or no transparency. exportGif returns how many pixels it dropped or
      // made solid, and the warning goes to standard error only when either count is above zero;
      // the exit status stays 0.
      if (thresholded.dropped + thresholded.madeSolid > 0) {
        std::fprintf(
            stderr,
            "qorl-sprite gif: GIF keeps no partial alpha: %llu partly transparent %s dropped (alpha "
            "below 128), %llu made solid%s\n",
            static_cast<unsigned long long>(thresholded.dropped),
            plural(thresholded.dropped, "pixel", "pixels"),
            static_cast<unsigned long long>(thresholded.madeSolid),
            matte ? " (blended over the matte first)" : "; --matte RRGGBB blends them over a colour first");
      }
      break;
    }
    case AnimationFormat::Webp:
      exportWebp(sprite, animation, output, geometry, webp);
      break;
    case AnimationFormat::Apng:
      exportApng(sprite, animation, output, geometry);
      break;
  }
  // `animation` is a valid index here: it is either 0 with counts non-empty or a value found by
  // animationOptions.
  const size_t n = counts[size_t(animation)];
  const std::vector<int> durations = frameDurations(sprite, animation);
  // adjacent_find with not_equal_to finds the first neighbouring pair that differs, so reaching
  // end means all durations are equal. Example: {100, 100, 100} prints "100 ms each", while {100,
  // 200} prints "300 ms in all".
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

}  // namespace

// The three commands share exportAnimation: the name selects the usage line and the format selects
// the writer.
int runGif(const Args& args) { return exportAnimation(args, "gif", AnimationFormat::Gif); }
int runWebp(const Args& args) { return exportAnimation(args, "webp", AnimationFormat::Webp); }
int runApng(const Args& args) { return exportAnimation(args, "apng", AnimationFormat::Apng); }

}  // namespace qorl::cli
