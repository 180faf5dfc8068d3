// Pictures in and out through the toolkit's image handlers, without windows
// or a display. Pixels are RGBA, rows bottom first without padding: exactly
// the layout of a document's RGBA images.
//
// Reading takes any format a handler reads (PNG, BMP, GIF, JPEG, TGA, TIFF,
// PCX, PNM, ICO); writing picks the format from the file name's extension
// (.png, .bmp, .jpg/.jpeg, .tif/.tiff, .gif). Files are read whole and never
// written to; an output is replaced only by a complete file.
//
// Errors: PictureError for bad data or arguments (a file that is no picture,
// a pixel string of the wrong size, an unknown extension), std::system_error
// with the system's error code for a file that cannot be read or written.
// Only regular files are read: a pipe, a device or a directory fails at once
// (as documents are opened, format/regular_file.h).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace qorl::pictures {

class PictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file that cannot be read: the system's error code, and a message that
// names the file and says why in the reader's own words.
class PictureFileError : public std::system_error {
 public:
  PictureFileError(int code, std::string message)
      : std::system_error(code, std::generic_category()), message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

struct Picture {
  int width = 0;
  int height = 0;
  std::string rgba;  // width * height * 4 bytes, bottom row first
};

// Largest side accepted for pictures made or read here: keeps every size
// product well inside 64 bits and a picture's buffer addressable.
constexpr int kMaxPictureSide = 65535;

// Pictures above this many pixels (4 GiB of RGBA) are refused before
// decoding: a few bytes of a compressed file can claim any size.
constexpr uint64_t kMaxPicturePixels = uint64_t(1) << 30;

// Throws PictureError (starting with `name`) when a file's header declares
// a side above kMaxPictureSide or more than `maxPixels`: checked before
// anything is decoded.
void checkDeclaredSize(const std::string& name, uint64_t width, uint64_t height, uint64_t maxPixels);

// Throws PictureError unless the sizes are 1..kMaxPictureSide and the pixel
// string holds exactly width * height * 4 bytes; `what` names the picture.
void checkPicture(const Picture& picture, const std::string& what);

enum class PictureFormat { Png, Bmp, Jpeg, Tiff, Gif };

// The format for a file name's extension (case ignored); PictureError for
// any other extension.
PictureFormat formatForPath(const std::string& path);

// `name` only labels messages ("walk.png: ..."). A PNG, GIF or BMP whose
// header declares more than `maxPixels` (for a GIF: all its frames together,
// which the toolkit's decoder holds at once) is refused before decoding;
// other formats are checked once decoded.
Picture decodePicture(std::string_view bytes, const std::string& name,
                      uint64_t maxPixels = kMaxPicturePixels);
std::string encodePicture(const Picture& picture, PictureFormat format);

Picture loadPicture(const std::string& path);

// A frame of an animation as a file holds it, with how long it shows
// (1 to 65535 ms).
struct TimedPicture {
  Picture picture;
  int64_t durationMs = 100;
};
// Every frame: a GIF's as a viewer shows them, each a whole screen with its
// delay as the duration (gif_decoder.h), and a WebP's likewise
// (animated_webp.h); any other picture as one frame of
// 100 ms, as decodePicture reads it. A GIF is refused before decoding when
// its frames together, a whole screen each, pass `maxPixels`.
std::vector<TimedPicture> decodeFrames(std::string_view bytes, const std::string& name,
                                       uint64_t maxPixels = kMaxPicturePixels);
std::vector<TimedPicture> loadFrames(const std::string& path);
void savePicture(const std::string& path, const Picture& picture);

// File helpers shared by every writer here: the whole file, and
// replacements that appear only once complete (std::system_error "cannot
// write PATH" with the system's reason on failure). replaceFiles fills every
// temporary file before renaming the first, so a failure leaves none.
std::string readWholeFile(const std::string& path);
void replaceFile(const std::string& path, std::string_view bytes);
void replaceFiles(const std::vector<std::pair<std::string, std::string>>& files);

}  // namespace qorl::pictures
