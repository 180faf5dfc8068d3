// Feeds arbitrary bytes to the picture readers the editor and its bundled
// importers use: PNG, GIF (its first frame), BMP and WebP (its first frame)
// through decodePicture, then the picture cut as a sheet; and every frame
// through decodeFrames (GIFs composited with giflib, WebPs with libwebp).
// Inputs of other formats are passed over, so the run stays on these four.
// Size bombs must be refused before decoding: the pixel limit here is small
// (a few megabytes of pixels), so a header that claims more than it may and
// gets decoded shows up as a run past the memory limit.
//
// A decoded picture must be as promised: a checked size and exactly its
// pixels; the sheet's cells must tile it. Decoded frames share one size,
// within the limit all together, each with a duration of 1 to 65535 ms.

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "pictures/picture_document.h"
#include "pictures/picture_io.h"

namespace {

constexpr uint64_t kFuzzMaxPixels = uint64_t(1) << 22;

bool editorFormat(std::string_view b) {
  return b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8) || b.substr(0, 3) == "GIF" ||
         b.substr(0, 2) == "BM" || (b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP");
}

void checkFrames(std::string_view bytes) {
  using namespace qorl::pictures;
  std::vector<TimedPicture> frames;
  try {
    frames = decodeFrames(bytes, "input", kFuzzMaxPixels);
  } catch (const PictureError&) {
    return;
  }
  if (frames.empty()) std::abort();
  uint64_t pixels = 0;
  for (const TimedPicture& f : frames) {
    try {
      checkPicture(f.picture, "frame");
    } catch (const PictureError&) {
      std::abort();
    }
    if (f.picture.width != frames[0].picture.width || f.picture.height != frames[0].picture.height)
      std::abort();
    if (f.durationMs < 1 || f.durationMs > 65535) std::abort();
    pixels += uint64_t(f.picture.width) * uint64_t(f.picture.height);
  }
  if (pixels > kFuzzMaxPixels) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qorl::pictures;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!editorFormat(bytes)) return 0;
  checkFrames(bytes);
  Picture picture;
  try {
    picture = decodePicture(bytes, "input", kFuzzMaxPixels);
  } catch (const PictureError&) {
    return 0;
  }
  try {
    checkPicture(picture, "decoded");
  } catch (const PictureError&) {
    std::abort();
  }
  if (uint64_t(picture.width) * uint64_t(picture.height) > kFuzzMaxPixels) std::abort();

  // A grid from the input's last bytes: counts that do not divide the
  // picture are refused, the others must give cells of exactly their size.
  const int columns = 1 + data[size - 1] % 8, rows = 1 + data[size - 2] % 8;
  std::vector<Picture> cells;
  try {
    cells = sliceSheet(picture, columns, rows);
  } catch (const PictureError&) {
    if (picture.width % columns == 0 && picture.height % rows == 0) std::abort();
    return 0;
  }
  if (cells.size() > size_t(columns) * size_t(rows)) std::abort();
  for (const Picture& cell : cells) {
    if (cell.width != picture.width / columns || cell.height != picture.height / rows) std::abort();
    if (cell.rgba.size() != size_t(cell.width) * size_t(cell.height) * 4) std::abort();
  }
  return 0;
}
