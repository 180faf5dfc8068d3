#include "pictures/animated_png.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>

#include "pictures/animation_frames.h"
#include "pictures/pixel_rect.h"

namespace qorl::pictures {

namespace {

void appendPngData(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// A whole 8-bit RGBA PNG of the picture (rows top first in the file).
std::string rgbaPng(const Picture& picture) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw PictureError("out of memory for the PNG writer");
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw PictureError("the PNG writer failed");
  }
  png_set_write_fn(png, &out, appendPngData, nullptr);
  png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const size_t stride = size_t(picture.width) * 4;
  for (int row = picture.height - 1; row >= 0; --row)  // bottom row first in a picture
    png_write_row(png, reinterpret_cast<png_const_bytep>(picture.rgba.data() + size_t(row) * stride));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

void putUint32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char((v >> shift) & 0xFF);
}

void putUint16(std::string& out, uint16_t v) {
  out += char(v >> 8);
  out += char(v & 0xFF);
}

void putChunk(std::string& out, const char* type, const std::string& data) {
  putUint32(out, uint32_t(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  putUint32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

struct Chunk {
  std::string type;
  std::string data;
};

// The chunks of a PNG libpng just wrote (so every length is known good).
std::vector<Chunk> chunksOf(const std::string& png) {
  std::vector<Chunk> chunks;
  size_t at = 8;
  while (at + 12 <= png.size()) {
    const auto byte = [&](size_t i) { return uint32_t(uint8_t(png[i])); };
    const uint32_t length = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
    if (length > png.size() - at - 12) throw PictureError("the PNG writer gave a damaged chunk");
    chunks.push_back({png.substr(at + 4, 4), png.substr(at + 8, length)});
    at += 12 + size_t(length);
  }
  return chunks;
}

// Where frame `k` differs from the one before, from the top-left corner;
// the whole frame for the first. A frame like the one before keeps one
// pixel (a frame must have one).
PixelRect changedRect(const std::vector<Picture>& frames, size_t k) {
  const Picture& frame = frames[k];
  if (k == 0) return {0, 0, frame.width, frame.height};
  const Picture& before = frames[k - 1];
  int left = frame.width, top = frame.height, right = -1, bottom = -1;
  const size_t stride = size_t(frame.width) * 4;
  for (int row = 0; row < frame.height; ++row) {  // stored bottom row first
    const char* a = frame.rgba.data() + size_t(row) * stride;
    const char* b = before.rgba.data() + size_t(row) * stride;
    if (std::memcmp(a, b, stride) == 0) continue;
    const int y = frame.height - 1 - row;
    top = std::min(top, y), bottom = std::max(bottom, y);
    for (int x = 0; x < frame.width; ++x)
      if (std::memcmp(a + size_t(x) * 4, b + size_t(x) * 4, 4) != 0)
        left = std::min(left, x), right = std::max(right, x);
  }
  if (right < 0) return {0, 0, 1, 1};
  return {left, top, right - left + 1, bottom - top + 1};
}

// The rectangle's pixels (from the top-left corner) as a picture of its own.
Picture cut(const Picture& frame, const PixelRect& r) {
  Picture part{r.w, r.h, std::string(size_t(r.w) * size_t(r.h) * 4, '\0')};
  for (int row = 0; row < r.h; ++row) {  // bottom rows first in both
    const int sourceRow = frame.height - (r.y + r.h) + row;
    std::memcpy(part.rgba.data() + size_t(row) * size_t(r.w) * 4,
                frame.rgba.data() + (size_t(sourceRow) * size_t(frame.width) + size_t(r.x)) * 4,
                size_t(r.w) * 4);
  }
  return part;
}

}  // namespace

std::string encodeAnimatedPng(const std::vector<Picture>& frames, const std::vector<int>& durationsMs) {
  checkAnimationFrames(frames, durationsMs, "an animated PNG", 1, 65535);
  std::string out = "\x89PNG\r\n\x1a\n";
  uint32_t sequence = 0;
  for (size_t k = 0; k < frames.size(); ++k) {
    // Only what changed: the canvas keeps the frame before around it.
    const PixelRect changed = changedRect(frames, k);
    const std::vector<Chunk> chunks = chunksOf(rgbaPng(k == 0 ? frames[0] : cut(frames[k], changed)));
    if (k == 0) {
      putChunk(out, "IHDR", chunks.at(0).data);
      std::string control;
      putUint32(control, uint32_t(frames.size()));
      putUint32(control, 0);  // loops forever
      putChunk(out, "acTL", control);
    }
    std::string frameControl;
    putUint32(frameControl, sequence++);
    putUint32(frameControl, uint32_t(changed.w));
    putUint32(frameControl, uint32_t(changed.h));
    putUint32(frameControl, uint32_t(changed.x));
    putUint32(frameControl, uint32_t(changed.y));
    putUint16(frameControl, uint16_t(durationsMs[k]));
    putUint16(frameControl, 1000);  // the duration counts milliseconds
    frameControl += char(0);        // dispose: none, so the next frame is drawn over this one
    frameControl += char(0);        // blend: source, so every pixel (alpha too) is the frame's own
    putChunk(out, "fcTL", frameControl);
    for (const Chunk& chunk : chunks) {
      if (chunk.type != "IDAT") continue;
      if (k == 0) {
        putChunk(out, "IDAT", chunk.data);
      } else {
        std::string data;
        putUint32(data, sequence++);
        putChunk(out, "fdAT", data + chunk.data);
      }
    }
  }
  putChunk(out, "IEND", "");
  return out;
}

}  // namespace qorl::pictures
