/*
 * Writes a packed sheet's frames as engine atlas text. Both writers walk `frames` with one shared
 * index and give each animation its next `frames` count of entries. The Godot writer builds one
 * AtlasTexture sub-resource per frame and a list of animations whose speed comes from their
 * shortest frame. The libGDX writer writes a page header and then one region per frame. The
 * helpers escape text and format numbers for those files.
 */
#include "pictures/engine_atlases.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace qorl::pictures {

namespace {

// A Godot string literal (the StringName form is the same after '&').
std::string godotString(const std::string& text) {
  // For example, a"b becomes "a\"b", and a line break becomes \n.
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// A real as Godot writes one: the fewest decimals (at least one) that read
// back as the same number, without an exponent.
std::string real(double value) {
  // 400 characters hold a %f of the largest double plus 17 decimals.
  char text[400] = "";
  // If no precision reads back exactly, the 17-decimal text is kept. For example, 0.5 gives "0.5"
  // and 2 gives "2.0".
  for (int decimals = 1; decimals <= 17; ++decimals) {
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

std::string rect2(int x, int y, int w, int h) {
  return "Rect2(" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(w) + ", " +
         std::to_string(h) + ")";
}

// One line of an .atlas file: no line breaks, no leading or trailing
// spaces (the readers trim them).
std::string atlasLine(const std::string& text) {
  std::string out;
  for (char c : text) out += (c == '\n' || c == '\r') ? ' ' : c;
  const size_t first = out.find_first_not_of(' '), last = out.find_last_not_of(' ');
  // Empty or all-space text becomes "_", so the line is never blank.
  return first == std::string::npos ? "_" : out.substr(first, last - first + 1);
}

}  // namespace

std::string godotSpriteFrames(const std::vector<AtlasFrame>& frames,
                              const std::vector<AtlasAnimation>& animations, const std::string& sheetPath) {
  std::string textures, list;
  size_t index = 0;
  for (const AtlasAnimation& animation : animations) {
    // An animation claiming more frames than remain takes only those left, and the next animation
    // starts where this one ends.
    const size_t end = std::min(frames.size(), index + animation.frames);
    int64_t shortest = 0;
    for (size_t i = index; i < end; ++i)
      shortest = shortest == 0 ? frames[i].durationMs : std::min(shortest, frames[i].durationMs);
    if (shortest <= 0) shortest = kFrameDurationMs;
    std::string entries;
    for (size_t i = index; i < end; ++i) {
      const AtlasFrame& f = frames[i];
      // Ids count across the whole sheet, so they stay unique between animations.
      const std::string id = "AtlasTexture_" + std::to_string(i + 1);
      textures += "[sub_resource type=\"AtlasTexture\" id=\"" + id +
                  "\"]\natlas = ExtResource(\"1_sheet\")\n" +
                  "region = " + rect2(f.frame.x, f.frame.y, f.frame.w, f.frame.h) + "\n";
      // The margin holds the trimmed frame's offset and the total pixels trimmed. For a 64x64
      // source with a 40x30 frame at 10,20, it is Rect2(10, 20, 24, 34).
      if (f.trimmed)
        textures +=
            "margin = " +
            rect2(f.spriteSource.x, f.spriteSource.y, f.sourceWidth - f.frame.w, f.sourceHeight - f.frame.h) +
            "\n";
      textures += "\n";
      entries += std::string(entries.empty() ? "" : ", ") +
                 "{\n\"duration\": " + real(double(f.durationMs) / double(shortest)) +
                 ",\n\"texture\": SubResource(\"" + id + "\")\n}";
    }
    list += std::string(list.empty() ? "" : ", ") + "{\n\"frames\": [" + entries +
            "],\n\"loop\": true,\n\"name\": &" + godotString(animation.name) +
            ",\n\"speed\": " + real(1000.0 / double(shortest)) + "\n}";
    index = end;
  }
  // load_steps counts one step per AtlasTexture, plus the sheet, plus one more.
  return "[gd_resource type=\"SpriteFrames\" load_steps=" + std::to_string(frames.size() + 2) +
         " format=3]\n\n[ext_resource type=\"Texture2D\" path=" + godotString(sheetPath) +
         " id=\"1_sheet\"]\n\n" + textures + "[resource]\nanimations = [" + list + "]\n";
}

std::string libgdxAtlas(const std::vector<AtlasFrame>& frames, const std::vector<AtlasAnimation>& animations,
                        const std::string& imageFile, int sheetWidth, int sheetHeight, TextureFilter filter) {
  // The same filter is written for both minifying and magnifying.
  const char* filterName = filter == TextureFilter::Nearest ? "Nearest" : "Linear";
  std::string out = "\n" + atlasLine(imageFile) + "\nsize: " + std::to_string(sheetWidth) + ", " +
                    std::to_string(sheetHeight) + "\nformat: RGBA8888\nfilter: " + filterName + ", " +
                    filterName + "\nrepeat: none\n";
  size_t index = 0;
  for (const AtlasAnimation& animation : animations) {
    // k restarts for each animation, so `index` is the frame's place within its animation.
    for (size_t k = 0; k < animation.frames && index < frames.size(); ++k, ++index) {
      const AtlasFrame& f = frames[index];
      // Offsets count from the whole frame's bottom-left corner.
      const int offsetY = f.sourceHeight - f.spriteSource.y - f.frame.h;
      out += atlasLine(animation.name) + "\n  rotate: false\n  xy: " + std::to_string(f.frame.x) + ", " +
             std::to_string(f.frame.y) + "\n  size: " + std::to_string(f.frame.w) + ", " +
             std::to_string(f.frame.h) + "\n  orig: " + std::to_string(f.sourceWidth) + ", " +
             std::to_string(f.sourceHeight) + "\n  offset: " + std::to_string(f.spriteSource.x) + ", " +
             std::to_string(offsetY) + "\n  index: " + std::to_string(k) + "\n";
    }
  }
  return out;
}

}  // namespace qorl::pictures
