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

std::string atlasJson(const std::vector<AtlasFrame>& frames, const std::vector<size_t>& framesPerAnimation,
                      int sheetWidth, int sheetHeight, const std::string& imageFile, AtlasFormat format) {
  const bool hash = format == AtlasFormat::Hash;
  std::string entries, tags;
  for (const AtlasFrame& f : frames) {
    if (!entries.empty()) entries += ",\n";
    entries += hash ? "    " + jsonString(f.name) + ": {" : "    {\"filename\": " + jsonString(f.name) + ", ";
    const PixelRect &r = f.frame, &s = f.spriteSource;
    entries += "\"frame\": " + rect(r.x, r.y, r.w, r.h) +
               ", \"rotated\": false, \"trimmed\": " + (f.trimmed ? "true" : "false") +
               ", \"spriteSourceSize\": " + rect(s.x, s.y, s.w, s.h) +
               ", \"sourceSize\": " + size(f.sourceWidth, f.sourceHeight) +
               ", \"duration\": " + std::to_string(f.durationMs) + "}";
  }
  size_t index = 0;
  for (size_t a = 0; a < framesPerAnimation.size(); ++a) {
    if (framesPerAnimation[a] == 0) continue;
    if (!tags.empty()) tags += ",\n";
    tags += "      {\"name\": " + jsonString("anim" + std::to_string(a + 1)) +
            ", \"from\": " + std::to_string(index) +
            ", \"to\": " + std::to_string(index + framesPerAnimation[a] - 1) +
            ", \"direction\": \"forward\"}";
    index += framesPerAnimation[a];
  }
  return std::string("{\n  \"frames\": ") + (hash ? "{" : "[") + "\n" + entries + "\n  " +
         (hash ? "}" : "]") +
         ",\n  \"meta\": {\n    \"app\": \"qorl\",\n    \"version\": " + jsonString(QORL_VERSION) +
         ",\n    \"image\": " + jsonString(imageFile) +
         ",\n    \"format\": \"RGBA8888\",\n    \"size\": " + size(sheetWidth, sheetHeight) +
         ",\n    \"scale\": \"1\",\n    \"frameTags\": [\n" + tags + "\n    ]\n  }\n}\n";
}

}  // namespace qorl::pictures
