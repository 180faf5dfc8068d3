#include "pictures/animated_png.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>

#include "pictures/animation_frames.h"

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

}  // namespace

std::string encodeAnimatedPng(const std::vector<Picture>& frames, const std::vector<int>& durationsMs) {
  checkAnimationFrames(frames, durationsMs, "an animated PNG", 1, 65535);
  const uint32_t width = uint32_t(frames[0].width), height = uint32_t(frames[0].height);
  std::string out = "\x89PNG\r\n\x1a\n";
  uint32_t sequence = 0;
  for (size_t k = 0; k < frames.size(); ++k) {
    const std::vector<Chunk> chunks = chunksOf(rgbaPng(frames[k]));
    if (k == 0) {
      putChunk(out, "IHDR", chunks.at(0).data);
      std::string control;
      putUint32(control, uint32_t(frames.size()));
      putUint32(control, 0);  // loops forever
      putChunk(out, "acTL", control);
    }
    std::string frameControl;
    putUint32(frameControl, sequence++);
    putUint32(frameControl, width);
    putUint32(frameControl, height);
    putUint32(frameControl, 0);  // x offset
    putUint32(frameControl, 0);  // y offset
    putUint16(frameControl, uint16_t(durationsMs[k]));
    putUint16(frameControl, 1000);  // the duration counts milliseconds
    frameControl += char(0);        // dispose: none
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
