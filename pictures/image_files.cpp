/*
 * Moves a document's images to and from picture files. Each entry point finds the image's stored
 * triple of width, height and pixel bytes through imageTriple, which first calls textureOf so that
 * a missing image fails before any list is indexed. RGBA images pass their pixels through
 * unchanged. Palette images are decoded with the document palette when read out, and matched to
 * that palette by paletteIndices when filled from a picture. Exports of palette images go through
 * indexedPng, which writes the stored indices directly with libpng.
 */
#include "pictures/image_files.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "render/decode.h"

namespace qorl::pictures {

namespace {

// The rgba flag picks which list imageNum indexes, and the subscript relies on textureOf having
// thrown for an image that does not exist.
const Value& imageTriple(const Sprite& sprite, ImageRef image) {
  textureOf(sprite, image);  // throws when there is no such image
  const List& list = image.rgba ? sprite.rgbaImages() : sprite.images();
  return list[static_cast<size_t>(image.imageNum)];
}

struct Triple {
  int64_t width, height;
  const std::string* pixels;
};

// Item 0 is the width, item 1 the height and item 2 the pixel bytes. at() throws on a short
// triple, and the bytes are pointed to rather than held, so the Value must outlive the Triple.
Triple parts(const Value& triple) {
  const List& items = triple.items();
  return {items.at(0).asInt(), items.at(1).asInt(), &items.at(2).asBytes()};
}

// libpng writes into a string; errors come back through longjmp.
void appendPngData(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Expects width*height index bytes, stored bottom row first, and a palette of 256 four-byte
// entries, of which only the first three bytes of each are read.
std::string indexedPng(int64_t width, int64_t height, const std::string& indices,
                       const std::string& palette) {
  if (width < 1 || height < 1) throw PictureError("an image without pixels cannot be written as a PNG");
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw PictureError("out of memory for the PNG writer");
  }
  // libpng jumps back here on any error raised after this point, and both structs are freed before
  // the exception leaves.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw PictureError("the PNG writer failed");
  }
  // The encoded bytes are appended to `out` through appendPngData, and no flush callback is set.
  png_set_write_fn(png, &out, appendPngData, nullptr);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[256];
  for (int i = 0; i < 256; ++i)
    colours[i] = {png_byte(palette[4 * i]), png_byte(palette[4 * i + 1]), png_byte(palette[4 * i + 2])};
  png_set_PLTE(png, info, colours, 256);
  png_byte transparent = 0;  // index 0 is drawn transparent
  // With one tRNS entry only index 0 gets alpha 0; every other entry stays opaque.
  png_set_tRNS(png, info, &transparent, 1, nullptr);
  png_write_info(png, info);
  // PNG rows run from the top down, so the last stored row is written first. Row r starts at byte
  // r*width of indices.
  for (int64_t row = height - 1; row >= 0; --row)  // bottom row first in the document
    png_write_row(png, reinterpret_cast<png_const_bytep>(indices.data() + row * width));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace

// Palette images are expanded to RGBA with the document palette through rgbaDecode; RGBA images
// are copied as stored.
Picture imagePicture(const Sprite& sprite, ImageRef image) {
  const Triple t = parts(imageTriple(sprite, image));
  Picture picture;
  picture.width = static_cast<int>(t.width);
  picture.height = static_cast<int>(t.height);
  picture.rgba = image.rgba ? *t.pixels : rgbaDecode(*t.pixels, sprite.pal());
  return picture;
}

// The nearest map keeps one answer per 24-bit colour, so each distinct colour costs a single scan
// of entries 1 to 255. The strict < keeps the lowest index among ties. For example, pixel (10,0,0)
// against entry 1 (0,0,0) and entry 2 (20,0,0) gives distance 100 for both, so index 1 wins.
std::string paletteIndices(const Picture& picture, const std::string& palette) {
  if (palette.size() < kPaletteBytes) throw PictureError("the document's palette is incomplete");
  // Starts all zero, so every pixel skipped for low alpha is left at index 0.
  std::string indices(picture.rgba.size() / 4, '\0');
  std::unordered_map<uint32_t, char> nearest;  // pictures repeat their colours
  const auto* px = reinterpret_cast<const unsigned char*>(picture.rgba.data());
  const auto* pal = reinterpret_cast<const unsigned char*>(palette.data());
  for (size_t i = 0; i < indices.size(); ++i, px += 4) {
    if (px[3] < kOpaqueAlpha) continue;
    // Alpha is not part of the key, so opaque pixels that differ only in alpha share an index.
    const uint32_t colour = uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2];
    auto found = nearest.find(colour);
    if (found == nearest.end()) {
      int best = 1;
      long bestDistance = -1;
      for (int e = 1; e < 256; ++e) {
        const long dr = long(px[0]) - pal[4 * e], dg = long(px[1]) - pal[4 * e + 1],
                   db = long(px[2]) - pal[4 * e + 2];
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
          best = e;
          bestDistance = distance;
        }
      }
      found = nearest.emplace(colour, char(best)).first;
    }
    indices[i] = found->second;
  }
  return indices;
}

// A palette image keeps its own indices and the document palette. It is not re-quantised from
// decoded RGBA.
void exportImage(const Sprite& sprite, ImageRef image, const std::string& path) {
  // A PNG whatever the name ends with: the name is the user's to choose.
  if (image.rgba) return replaceFile(path, encodePicture(imagePicture(sprite, image), PictureFormat::Png));
  const Triple t = parts(imageTriple(sprite, image));
  replaceFile(path, indexedPng(t.width, t.height, *t.pixels, sprite.pal()));
}

// A palette target gets the picture mapped onto the document palette; an RGBA target takes the
// pixels unchanged.
void replaceImageFromFile(Sprite& sprite, ImageRef image, const std::string& path) {
  textureOf(sprite, image);
  Picture picture = loadPicture(path);
  std::string pixels = image.rgba ? std::move(picture.rgba) : paletteIndices(picture, sprite.pal());
  replaceImage(sprite, image, picture.width, picture.height, std::move(pixels));
}

// If any load throws, the sprite is left untouched, and the returned references follow the order
// of the paths.
std::vector<ImageRef> addImagesFromFiles(Sprite& sprite, const std::vector<std::string>& paths) {
  std::vector<Picture> pictures;
  pictures.reserve(paths.size());
  for (const std::string& path : paths)
    pictures.push_back(loadPicture(path));  // all read before any is added
  std::vector<ImageRef> added;
  for (Picture& picture : pictures)
    added.push_back(addRgbaImage(sprite, picture.width, picture.height, std::move(picture.rgba)));
  return added;
}

}  // namespace qorl::pictures
