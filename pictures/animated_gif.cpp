#include "pictures/animated_gif.h"

#include <wx/anidecod.h>
#include <wx/imaggif.h>
#include <wx/mstream.h>

#include "pictures/picture_wx.h"

namespace qorl::pictures {

namespace {

// The toolkit's writer leaves the disposal method unspecified, which most
// viewers take as "keep the previous frame": a transparent pixel would then
// show the frame before. Each graphic control block is set to "restore to
// background" by walking the blocks of the file it has just written.
void disposeEachFrame(std::string& gif) {
  auto byteAt = [&](size_t i) -> unsigned {
    if (i >= gif.size()) throw PictureError("the GIF writer produced a damaged file");
    return static_cast<unsigned char>(gif[i]);
  };
  auto skipSubBlocks = [&](size_t i) {
    while (unsigned length = byteAt(i)) i += length + 1;
    return i + 1;
  };
  const unsigned screenFlags = byteAt(10);
  size_t i = 13 + ((screenFlags & 0x80) ? 3u << ((screenFlags & 7) + 1) : 0u);
  for (;;) {
    const unsigned marker = byteAt(i);
    if (marker == 0x3B) return;  // trailer
    if (marker == 0x21) {        // extension: label, then sub-blocks
      if (byteAt(i + 1) == 0xF9 && byteAt(i + 2) == 4)
        gif[i + 3] = char((byteAt(i + 3) & ~0x1Cu) | (2u << 2));
      i = skipSubBlocks(i + 2);
    } else if (marker == 0x2C) {  // image: descriptor, local colours, code size, data
      const unsigned flags = byteAt(i + 9);
      i += 10 + ((flags & 0x80) ? 3u << ((flags & 7) + 1) : 0u);
      i = skipSubBlocks(i + 1);
    } else {
      throw PictureError("the GIF writer produced a damaged file");
    }
  }
}

}  // namespace

std::string encodeAnimatedGif(const std::vector<Picture>& frames, int delayMs) {
  if (frames.empty()) throw PictureError("an animated GIF needs at least one frame");
  if (delayMs < kMinGifDelayMs || delayMs > kMaxGifDelayMs) {
    throw PictureError("a GIF frame delay must be from " + std::to_string(kMinGifDelayMs) + " to " +
                       std::to_string(kMaxGifDelayMs) + " ms, not " + std::to_string(delayMs));
  }
  for (size_t i = 0; i < frames.size(); ++i) {
    checkPicture(frames[i], "frame " + std::to_string(i + 1));
    if (frames[i].width != frames[0].width || frames[i].height != frames[0].height) {
      throw PictureError("frame " + std::to_string(i + 1) + " is " + std::to_string(frames[i].width) + "x" +
                         std::to_string(frames[i].height) + ", but frame 1 is " +
                         std::to_string(frames[0].width) + "x" + std::to_string(frames[0].height) +
                         ": all frames of a GIF share one size");
    }
  }
  ensureImageHandlers();
  HandlerMessages log;
  wxImageArray images;
  for (const Picture& frame : frames) images.Add(toPalettedImage(frame));
  wxGIFHandler writer;
  wxMemoryOutputStream stream;
  if (!writer.SaveAnimation(images, &stream, false, delayMs)) {
    throw PictureError("the GIF writer failed" + (log.last().empty() ? std::string() : ": " + log.last()));
  }
  std::string gif(stream.GetLength(), '\0');
  stream.CopyTo(gif.data(), gif.size());
  disposeEachFrame(gif);
  return gif;
}

void saveAnimatedGif(const std::string& path, const std::vector<Picture>& frames, int delayMs) {
  replaceFile(path, encodeAnimatedGif(frames, delayMs));
}

}  // namespace qorl::pictures
