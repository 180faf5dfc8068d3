/*
 * Decodes picture bytes into bottom-row-first RGBA Pictures and encodes them back. GIF and WebP go
 * to their own decoders, every other format through the toolkit's image handlers. Before a handler
 * sees any bytes, checkDeclaredSizes refuses oversized or zero-sized headers and
 * withFullBmpPalette pads short BMP palettes; after decoding, the size is checked once more. Every
 * handler call runs while a HandlerMessages is alive, so the last warning it logged can be
 * appended to the error text. Files are read only through readWholeFile (regular files) and
 * written only through replaceFiles, which fills every temporary file before committing the first.
 */
#include "pictures/picture_io.h"

#include <unistd.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "format/atomic_file.h"
#include "format/regular_file.h"
#include "pictures/animated_webp.h"
#include "pictures/gif_decoder.h"
#include "pictures/gif_encoder.h"
#include "pictures/gif_outline.h"
#include "pictures/picture_wx.h"

namespace qorl::pictures {

namespace {

// A GIF starts with the three bytes "GIF"; substr clamps, so a shorter input simply compares
// unequal.
bool isGif(std::string_view bytes) { return bytes.substr(0, 3) == "GIF"; }

// Size text for messages: 640 and 480 give "640x480".
std::string sizeText(int64_t w, int64_t h) { return std::to_string(w) + "x" + std::to_string(h); }

// The text after the last dot, lowercased, or "" when there is no dot or the last dot sits in a
// folder name: "walk.PNG" gives "png", "a.b/walk" gives "".
std::string lowerExtension(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

wxBitmapType bitmapType(PictureFormat format) {
  switch (format) {
    case PictureFormat::Png:
      return wxBITMAP_TYPE_PNG;
    case PictureFormat::Bmp:
      return wxBITMAP_TYPE_BMP;
    case PictureFormat::Jpeg:
      return wxBITMAP_TYPE_JPEG;
    case PictureFormat::Tiff:
      return wxBITMAP_TYPE_TIFF;
    case PictureFormat::Gif:
      return wxBITMAP_TYPE_GIF;
  }
  // Reached only for a value outside the five enumerators.
  return wxBITMAP_TYPE_PNG;
}

const char* formatName(PictureFormat format) {
  switch (format) {
    case PictureFormat::Png:
      return "PNG";
    case PictureFormat::Bmp:
      return "BMP";
    case PictureFormat::Jpeg:
      return "JPEG";
    case PictureFormat::Tiff:
      return "TIFF";
    case PictureFormat::Gif:
      return "GIF";
  }
  return "?";
}

// The caller must make sure four bytes exist from `at`.
uint32_t bigEndian32(std::string_view b, size_t at) {
  return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
         uint32_t(uint8_t(b[at + 2])) << 8 | uint8_t(b[at + 3]);
}

// Assembles `bytes` bytes from the highest address down, so the bytes 0x0C 0x00 give 12; the
// caller checks the length.
uint32_t littleEndian(std::string_view b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | uint8_t(b[at + size_t(i)]);
  return v;
}

// Checks the size a PNG or BMP declares before the handler allocates
// anything for it; other formats are checked once decoded.
void checkDeclaredSizes(std::string_view b, const std::string& name, uint64_t maxPixels) {
  // Eight signature bytes, then the first chunk's length (at 8) and type (at 12); IHDR holds the
  // width at 16 and the height at 20, big-endian, so 24 bytes are needed. Files too short for
  // their header are left for the handler to reject.
  if (b.size() >= 24 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8) &&
      b.substr(12, 4) == "IHDR") {
    checkDeclaredSize(name, bigEndian32(b, 16), bigEndian32(b, 20), maxPixels);
  } else if (b.size() >= 18 && b.substr(0, 2) == "BM") {
    // The toolkit's BMP reader goes on writing rows into the image it
    // failed to make for a size of 0, corrupting the heap.
    auto checkBmpSize = [&](uint64_t w, uint64_t h) {
      if (w == 0 || h == 0)
        throw PictureError(name + ": the BMP claims to be " + sizeText(int64_t(w), int64_t(h)) +
                           " pixels: a damaged file");
      checkDeclaredSize(name, w, h, maxPixels);
    };
    // A 12-byte info header stores 16-bit sizes at 18 and 20; the larger headers store 32-bit
    // sizes at 18 and 22.
    if (littleEndian(b, 14, 4) == 12) {  // the OS/2 header: 16-bit sizes
      if (b.size() >= 22) checkBmpSize(littleEndian(b, 18, 2), littleEndian(b, 20, 2));
    } else if (b.size() >= 26) {
      // The height is signed; its magnitude is taken in 64 bits, so even the most negative 32-bit
      // value becomes positive without overflow.
      const int32_t h = static_cast<int32_t>(littleEndian(b, 22, 4));  // negative: rows top first
      checkBmpSize(littleEndian(b, 18, 4), uint64_t(h < 0 ? -int64_t(h) : int64_t(h)));
    }
  }
}

// The toolkit's BMP reader looks every palette index up without checking
// it against the colours the header says the palette holds; an index past
// them reads past its table. So a palette shorter than its pixel depth
// allows is padded with black to full length (as viewers show such pixels),
// in a copy with the offsets moved to match; other files are left as they
// are (empty result).
std::string withFullBmpPalette(std::string_view b) {
  // 54 bytes cover the 14-byte file header and a 40-byte info header.
  if (b.size() < 54 || b.substr(0, 2) != "BM") return {};
  const uint32_t infoSize = littleEndian(b, 14, 4);
  if (infoSize < 40 || infoSize > b.size()) return {};  // OS/2 headers have no colour count
  const uint32_t bits = littleEndian(b, 28, 2), used = littleEndian(b, 46, 4);
  // A count of 0 already means a full palette, and a count of 2^bits or more needs no padding;
  // pictures above 8 bits per pixel have no palette to pad.
  if (bits > 8 || used == 0 || used >= (1u << bits)) return {};
  // Example: 8 bits, 16 colours, a 40-byte header: the palette ends at 14 + 40 + 64 = 118, and 256
  // * 4 - 64 = 960 zero bytes are inserted there.
  const size_t paletteEnd = 14 + size_t(infoSize) + size_t(used) * 4;
  if (paletteEnd > b.size()) return {};
  const size_t padding = (size_t(1) << bits) * 4 - size_t(used) * 4;
  std::string fixed(b.substr(0, paletteEnd));
  fixed.append(padding, '\0');
  fixed.append(b.substr(paletteEnd));
  auto store32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) fixed[at + size_t(i)] = char(v >> (8 * i));
  };
  store32(46, 1u << bits);
  const uint32_t pixelsAt = littleEndian(b, 10, 4);
  // The pixel offset moves only when the pixels lie after the palette, where the padding pushed
  // them.
  if (pixelsAt >= paletteEnd) store32(10, uint32_t(pixelsAt + padding));
  // The file-size field at offset 2 is rewritten to the grown length.
  store32(2, uint32_t(fixed.size()));
  return fixed;
}

std::string withReason(const std::string& message, const HandlerMessages& log) {
  return log.last().empty() ? message : message + " (" + log.last() + ")";
}

}  // namespace

void checkDeclaredSize(const std::string& name, uint64_t w, uint64_t h, uint64_t maxPixels) {
  // The product is evaluated only once both sides are at most 65535, so it cannot overflow 64
  // bits.
  if (w > uint64_t(kMaxPictureSide) || h > uint64_t(kMaxPictureSide) || w * h > maxPixels) {
    throw PictureError(name + ": the picture claims to be " + sizeText(int64_t(w), int64_t(h)) +
                       " pixels, larger than a picture may be here");
  }
}

void checkPicture(const Picture& picture, const std::string& what) {
  if (picture.width < 1 || picture.height < 1 || picture.width > kMaxPictureSide ||
      picture.height > kMaxPictureSide) {
    throw PictureError(what + ": a picture must be from 1x1 to " +
                       sizeText(kMaxPictureSide, kMaxPictureSide) + " pixels, not " +
                       sizeText(picture.width, picture.height));
  }
  // Both sides are at most 65535 here, so the byte count fits easily in 64 bits.
  const uint64_t expected = uint64_t(picture.width) * uint64_t(picture.height) * 4;
  if (picture.rgba.size() != expected) {
    throw PictureError(what + ": a " + sizeText(picture.width, picture.height) + " RGBA picture needs " +
                       std::to_string(expected) + " bytes of pixels, not " +
                       std::to_string(picture.rgba.size()));
  }
}

PictureFormat formatForPath(const std::string& path) {
  static const std::map<std::string, PictureFormat> kFormats = {
      {"png", PictureFormat::Png},   {"bmp", PictureFormat::Bmp},  {"jpg", PictureFormat::Jpeg},
      {"jpeg", PictureFormat::Jpeg}, {"tif", PictureFormat::Tiff}, {"tiff", PictureFormat::Tiff},
      {"gif", PictureFormat::Gif}};
  const auto found = kFormats.find(lowerExtension(path));
  if (found == kFormats.end()) {
    throw PictureError(path +
                       ": cannot tell the picture format from the name; use .png, .bmp, .jpg, .tif or .gif");
  }
  return found->second;
}

// The static's initializer runs the lambda exactly once, even with several threads calling.
void ensureImageHandlers() {
  static const bool done = [] {
    // BMP is a "standard" handler that only the toolkit's start-up adds.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_BMP)) wxImage::InitStandardHandlers();
    // A missing PNG or TGA handler means the full set was never registered.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG) || !wxImage::FindHandler(wxBITMAP_TYPE_TGA)) {
      wxInitAllImageHandlers();
    }
    return true;
  }();
  (void)done;
}

// Installs this object as the active log target and keeps the previous one; instances must be
// nested, so each destructor restores the target its constructor replaced.
HandlerMessages::HandlerMessages() : previous_(wxLog::SetActiveTarget(this)) {}

HandlerMessages::~HandlerMessages() { wxLog::SetActiveTarget(previous_); }

void HandlerMessages::DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) {
  // Lower levels are more severe, so errors and warnings are kept and informational messages
  // dropped; each new one replaces the last.
  if (level <= wxLOG_Warning) last_ = message.utf8_string();
}

// The picture must have passed checkPicture, since the loops read width * height * 4 bytes of
// rgba.
wxImage toWxImage(const Picture& picture, bool withAlpha) {
  const int w = picture.width, h = picture.height;
  wxImage image(w, h, false);
  if (withAlpha) image.InitAlpha();
  unsigned char* rgb = image.GetData();
  unsigned char* alpha = withAlpha ? image.GetAlpha() : nullptr;
  const auto* src = reinterpret_cast<const unsigned char*>(picture.rgba.data());
  for (int row = 0; row < h; ++row) {
    // Rows are flipped: with a height of 3, image row 0 takes picture row 2.
    const unsigned char* s = src + size_t(h - 1 - row) * size_t(w) * 4;  // bottom row first in the picture
    unsigned char* d = rgb + size_t(row) * size_t(w) * 3;
    unsigned char* a = alpha ? alpha + size_t(row) * size_t(w) : nullptr;
    for (int x = 0; x < w; ++x, s += 4) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      d += 3;
      if (a) *a++ = s[3];
    }
  }
  return image;
}

Picture fromWxImage(const wxImage& image) {
  Picture picture;
  picture.width = image.GetWidth();
  picture.height = image.GetHeight();
  const int w = picture.width, h = picture.height;
  picture.rgba.resize(size_t(w) * size_t(h) * 4);
  const unsigned char* rgb = image.GetData();
  const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
  // The mask colour counts only when there is no alpha channel.
  const bool masked = !alpha && image.HasMask();
  const unsigned char mr = masked ? image.GetMaskRed() : 0, mg = masked ? image.GetMaskGreen() : 0,
                      mb = masked ? image.GetMaskBlue() : 0;
  auto* out = reinterpret_cast<unsigned char*>(picture.rgba.data());
  for (int row = 0; row < h; ++row) {
    const unsigned char* s = rgb + size_t(row) * size_t(w) * 3;
    const unsigned char* a = alpha ? alpha + size_t(row) * size_t(w) : nullptr;
    unsigned char* d = out + size_t(h - 1 - row) * size_t(w) * 4;
    for (int x = 0; x < w; ++x, s += 3, d += 4) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      if (a) {
        d[3] = *a++;
      } else if (masked && s[0] == mr && s[1] == mg && s[2] == mb) {
        d[3] = 0;
      } else {
        d[3] = 255;
      }
    }
  }
  return picture;
}

Picture decodePicture(std::string_view bytes, const std::string& name, uint64_t maxPixels) {
  // The toolkit's GIF decoder reads outside its buffers on damaged files;
  // every GIF goes through giflib instead (its first frame here).
  if (isGif(bytes)) return std::move(decodeGifFrames(bytes, name, maxPixels, 1).front().picture);
  if (isWebp(bytes)) return std::move(decodeWebpFrames(bytes, name, maxPixels).front().picture);
  // The header is checked before the palette copy is made, so an absurd size is refused without
  // building anything.
  checkDeclaredSizes(bytes, name, maxPixels);
  const std::string fullPalette = withFullBmpPalette(bytes);
  // From here `bytes` views `fullPalette`, which stays alive until the function returns.
  if (!fullPalette.empty()) bytes = fullPalette;
  ensureImageHandlers();
  // Created before LoadFile, so anything the handler logs while decoding lands here and can be
  // quoted.
  HandlerMessages log;
  wxMemoryInputStream stream(bytes.data(), bytes.size());
  wxImage image;
  // Empty input is refused before the handler is called.
  if (bytes.empty() || !image.LoadFile(stream, wxBITMAP_TYPE_ANY) || !image.IsOk()) {
    throw PictureError(withReason(name + ": not a picture that can be read (or a damaged one)", log));
  }
  // This catches the formats whose headers are not checked in advance, such as JPEG and TIFF.
  if (image.GetWidth() > kMaxPictureSide || image.GetHeight() > kMaxPictureSide ||
      uint64_t(image.GetWidth()) * uint64_t(image.GetHeight()) > maxPixels) {
    throw PictureError(name + ": the picture is " + sizeText(image.GetWidth(), image.GetHeight()) +
                       " pixels, larger than a picture may be here");
  }
  return fromWxImage(image);
}

std::string encodePicture(const Picture& picture, PictureFormat format) {
  // Checked first, so toWxImage never reads past the pixel string.
  checkPicture(picture, "picture");
  if (format == PictureFormat::Gif) return encodeGifPicture(picture);
  ensureImageHandlers();
  HandlerMessages log;
  // JPEG and BMP files keep colour only; the others keep alpha too.
  wxImage image = toWxImage(picture, format == PictureFormat::Png || format == PictureFormat::Tiff);
  // JPEG is written at quality 95 with no option to change it.
  if (format == PictureFormat::Jpeg) image.SetOption(wxIMAGE_OPTION_QUALITY, 95);
  wxMemoryOutputStream stream;
  if (!image.SaveFile(stream, bitmapType(format))) {
    throw PictureError(withReason(std::string("cannot encode the picture as ") + formatName(format), log));
  }
  // The encoded bytes are copied out of the memory stream in one block.
  std::string bytes(stream.GetLength(), '\0');
  stream.CopyTo(bytes.data(), bytes.size());
  return bytes;
}

std::string readWholeFile(const std::string& path) {
  RegularFile file;
  try {
    file = openRegularFile(path);
  } catch (const RegularFileError& e) {
    // Keeps the error code and message, but as the PictureFileError callers catch.
    throw PictureFileError(e.code(), e.what());
  }
  std::string bytes;
  // The size only reserves space; reading runs to end of file, so a file that grows while being
  // read is taken whole.
  bytes.reserve(file.size);
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    if (n < 0) {
      // A read interrupted by a signal is retried.
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(file.fd);
      throw PictureFileError(error, path + ": cannot read: " + std::strerror(error));
    }
    if (n == 0) break;
    bytes.append(buffer, size_t(n));
  }
  ::close(file.fd);
  return bytes;
}

// Two phases: every file is written to its writer first, then all are committed in order, so an
// encoding or writing failure stops before any output is renamed. An empty list does nothing.
void replaceFiles(const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<std::unique_ptr<AtomicFileWriter>> writers;
  // Tracks the path being handled, so the error names the user's file rather than its temporary
  // one.
  const std::string* current = nullptr;
  try {
    for (const auto& [path, bytes] : files) {
      current = &path;
      writers.push_back(std::make_unique<AtomicFileWriter>(path));
      writers.back()->write(bytes.data(), bytes.size());
    }
    for (size_t i = 0; i < writers.size(); ++i) {
      current = &files[i].first;
      writers[i]->commit();
    }
  } catch (const std::system_error& e) {
    // The writer's own text names its temporary file; the user chose `path`.
    throw std::system_error(e.code(), "cannot write " + *current);
  }
}

void replaceFile(const std::string& path, std::string_view bytes) {
  // The bytes are copied into the pair the list needs.
  replaceFiles({{path, std::string(bytes)}});
}

Picture loadPicture(const std::string& path) { return decodePicture(readWholeFile(path), path); }

std::vector<TimedPicture> decodeFrames(std::string_view bytes, const std::string& name, uint64_t maxPixels) {
  if (isGif(bytes)) return decodeGifFrames(bytes, name, maxPixels);
  if (isWebp(bytes)) return decodeWebpFrames(bytes, name, maxPixels);
  // A picture without frames becomes one TimedPicture with the default 100 ms duration.
  return {TimedPicture{decodePicture(bytes, name, maxPixels)}};
}

std::vector<TimedPicture> loadFrames(const std::string& path) {
  return decodeFrames(readWholeFile(path), path);
}

void savePicture(const std::string& path, const Picture& picture) {
  // The extension is checked before any encoding work, so an unknown one fails at once.
  const PictureFormat format = formatForPath(path);
  // Checked here so an error names the path; encodePicture checks again with a generic label.
  checkPicture(picture, path);
  replaceFile(path, encodePicture(picture, format));
}

}  // namespace qorl::pictures
