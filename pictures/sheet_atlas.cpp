/*
 * Builds a sprite sheet's JSON atlas by string concatenation. One entry is written per frame,
 * keyed by name in the hash layout or as a list element with a filename otherwise, then a key list
 * and a frame tag for each animation, with ranges taken from a running frame index, then the meta
 * block. Any format other than Hash, Libgdx included, produces the array layout.
 */
#include "pictures/sheet_atlas.h"

#include <cstdio>

#include "platform/version.h"

namespace qorl::pictures {

namespace {

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

std::string rect(int x, int y, int w, int h) {
  return "{\"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) + ", \"w\": " + std::to_string(w) +
         ", \"h\": " + std::to_string(h) + "}";
}

std::string size(int w, int h) {
  return "{\"w\": " + std::to_string(w) + ", \"h\": " + std::to_string(h) + "}";
}

}  // namespace

std::string atlasJson(const std::vector<AtlasFrame>& frames, const std::vector<AtlasAnimation>& animations,
                      int sheetWidth, int sheetHeight, const std::string& imageFile, AtlasFormat format,
                      const std::string& scale) {
  const bool hash = format == AtlasFormat::Hash;
  std::string entries, tags, lists;
  for (const AtlasFrame& f : frames) {
    if (!entries.empty()) entries += ",\n";
    // The hash layout makes the name the key; the array layout stores it as "filename" inside the
    // entry.
    entries += hash ? "    " + jsonString(f.name) + ": {" : "    {\"filename\": " + jsonString(f.name) + ", ";
    const PixelRect &r = f.frame, &s = f.spriteSource;
    entries += "\"frame\": " + rect(r.x, r.y, r.w, r.h) +
               ", \"rotated\": false, \"trimmed\": " + (f.trimmed ? "true" : "false") +
               ", \"spriteSourceSize\": " + rect(s.x, s.y, s.w, s.h) +
               ", \"sourceSize\": " + size(f.sourceWidth, f.sourceHeight) +
               ", \"duration\": " + std::to_string(f.durationMs) + "}";
  }
  size_t index = 0;
  for (const AtlasAnimation& animation : animations) {
    // An animation without frames adds nothing to the index, so skipping it leaves the later
    // ranges unchanged.
    if (animation.frames == 0) continue;
    // The comma operator adds the separator to both tags and lists.
    if (!tags.empty()) tags += ",\n", lists += ",\n";
    tags += "      {\"name\": " + jsonString(animation.name) + ", \"from\": " + std::to_string(index) +
            ", \"to\": " + std::to_string(index + animation.frames - 1) + ", \"direction\": \"forward\"}";
    lists += "    " + jsonString(animation.name) + ": [";
    // The list stops at the end of `frames`, so an animation that claims more frames than remain
    // gets a shorter list, though its tag still counts the claimed ones.
    for (size_t f = 0; f < animation.frames && index + f < frames.size(); ++f)
      lists += (f ? ", " : "") + jsonString(frames[index + f].name);
    lists += "]";
    index += animation.frames;
  }
  return std::string("{\n  \"frames\": ") + (hash ? "{" : "[") + "\n" + entries + "\n  " +
         (hash ? "}" : "]") + ",\n  \"animations\": {\n" + lists +
         "\n  },\n  \"meta\": {\n    \"app\": \"qorl\",\n    \"version\": " + jsonString(QORL_VERSION) +
         ",\n    \"image\": " + jsonString(imageFile) +
         ",\n    \"format\": \"RGBA8888\",\n    \"size\": " + size(sheetWidth, sheetHeight) +
         ",\n    \"scale\": " + jsonString(scale) + ",\n    \"frameTags\": [\n" + tags + "\n    ]\n  }\n}\n";
}

}  // namespace qorl::pictures
