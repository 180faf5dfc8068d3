#include "pictures/gif_encoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "pictures/colour_quantiser.h"
#include "pictures/gif_frame_plan.h"
#include "pictures/gif_timing.h"

namespace qorl::pictures {

namespace {

constexpr int kPaletteColours = 255;  // the 256th entry is transparency

void check(int result, const GifFileType* gif, const char* step) {
  if (result == GIF_ERROR) {
    const char* reason = GifErrorString(gif->Error);
    throw PictureError(std::string("cannot encode the GIF (") + step +
                       "): " + (reason ? reason : "unknown error"));
  }
}

int appendBytes(GifFileType* gif, const GifByteType* bytes, int length) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), size_t(length));
  return length;
}

struct MapDeleter {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColourMap = std::unique_ptr<ColorMapObject, MapDeleter>;

// The colours, then the transparent entry; padded to the power of two the
// format needs.
ColourMap colourMap(const std::vector<uint32_t>& colours) {
  const int entries = 1 << GifBitSize(int(colours.size()) + 1);
  std::vector<GifColorType> table(size_t(entries), GifColorType{0, 0, 0});
  for (size_t i = 0; i < colours.size(); ++i)
    table[i] =
        GifColorType{GifByteType(colours[i] >> 16), GifByteType(colours[i] >> 8), GifByteType(colours[i])};
  ColourMap map(GifMakeMapObject(entries, table.data()));
  if (!map) throw std::bad_alloc();
  return map;
}

struct GifWriter {
  std::string bytes;
  GifFileType* gif = nullptr;

  explicit GifWriter(int width, int height, const ColorMapObject* globalMap) {
    int error = 0;
    gif = EGifOpen(&bytes, appendBytes, &error);
    if (!gif) throw PictureError(std::string("cannot start a GIF: ") + GifErrorString(error));
    EGifSetGifVersion(gif, true);
    check(EGifPutScreenDesc(gif, width, height, 8, 0, globalMap), gif, "screen");
  }
  ~GifWriter() {
    if (gif) EGifCloseFile(gif, nullptr);
  }
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  void loopForever() {
    static const GifByteType kNetscape[] = "NETSCAPE2.0";
    static const GifByteType kForever[] = {1, 0, 0};
    check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), gif, "loop");
    check(EGifPutExtensionBlock(gif, 11, kNetscape), gif, "loop");
    check(EGifPutExtensionBlock(gif, 3, kForever), gif, "loop");
    check(EGifPutExtensionTrailer(gif), gif, "loop");
  }

  std::string finish() {
    int error = 0;
    const int result = EGifCloseFile(gif, &error);
    gif = nullptr;
    if (result == GIF_ERROR)
      throw PictureError(std::string("cannot finish the GIF: ") + GifErrorString(error));
    return std::move(bytes);
  }
};

// What one frame stores: its rectangle, which pixels in it are drawn (the
// others stay transparent), and their colours in reading order.
struct FramePixels {
  PixelRect rect;
  std::vector<bool> drawn;
  std::vector<uint32_t> colours;
};

std::vector<FramePixels> framePixels(const std::vector<ScreenPixels>& screens,
                                     const std::vector<GifFramePlan>& plans, int width) {
  std::vector<FramePixels> out;
  ScreenPixels shown(screens[0].size(), kTransparentPixel);
  for (size_t k = 0; k < screens.size(); ++k) {
    FramePixels f;
    // A frame that changes nothing still needs one pixel, left transparent.
    f.rect = plans[k].rect.empty() ? PixelRect{0, 0, 1, 1} : plans[k].rect;
    f.drawn.resize(size_t(f.rect.area()));
    const ScreenPixels& target = screens[k];
    for (int y = 0; y < f.rect.h; ++y)
      for (int x = 0; x < f.rect.w; ++x) {
        const size_t at = size_t(f.rect.y + y) * size_t(width) + size_t(f.rect.x + x);
        if (target[at] == shown[at]) continue;  // already on the screen
        if (target[at] == kTransparentPixel)
          throw std::logic_error("GIF frame plan leaves a pixel that must be cleared");
        f.drawn[size_t(y) * size_t(f.rect.w) + size_t(x)] = true;
        f.colours.push_back(target[at] & 0xFFFFFF);
      }
    shown = screenAfter(target, shown, plans[k], width);
    out.push_back(std::move(f));
  }
  return out;
}

// The palette of each frame, or one for all (`shared`): exact when every
// colour fits one palette; exact per frame when each frame's colours fit
// one; otherwise one palette quantised from every frame, which costs no
// table per frame and keeps the frames' colours consistent.
struct Palettes {
  std::vector<uint32_t> shared;
  std::vector<IndexedColours> frames;
};

Palettes choosePalettes(const std::vector<FramePixels>& frames) {
  std::vector<uint32_t> all;
  bool eachFits = true;
  for (const FramePixels& f : frames) {
    all.insert(all.end(), f.colours.begin(), f.colours.end());
    eachFits = eachFits && (f.colours.empty() || !exactPalette(f.colours, kPaletteColours).empty());
  }
  Palettes p;
  if (all.empty()) all.push_back(0);
  if (eachFits && exactPalette(all, kPaletteColours).empty()) {
    for (const FramePixels& f : frames) p.frames.push_back(quantiseColours(f.colours, 1, kPaletteColours));
    return p;
  }
  // One run of every frame's pixels, the frames one after another, in
  // rows long enough that the error diffusion keeps to a frame's own
  // pixels, short enough that the quantiser's row buffers stay small.
  constexpr size_t kLongestRow = 1 << 16;
  const IndexedColours shared = quantiseColours(all, int(std::min(all.size(), kLongestRow)), kPaletteColours);
  p.shared = shared.palette;
  size_t next = 0;
  for (const FramePixels& f : frames) {
    IndexedColours mine;
    mine.indices.assign(shared.indices.begin() + ptrdiff_t(next),
                        shared.indices.begin() + ptrdiff_t(next + f.colours.size()));
    next += f.colours.size();
    p.frames.push_back(std::move(mine));
  }
  return p;
}

std::string encode(const std::vector<Picture>& frames, const std::vector<int>& durationsMs, bool animated) {
  const int width = frames[0].width, height = frames[0].height;
  std::vector<ScreenPixels> screens;
  screens.reserve(frames.size());
  for (const Picture& frame : frames) screens.push_back(screenPixels(frame));
  std::vector<GifFramePlan> plans = planGifFrames(screens, width);
  // A still picture is stored whole: readers of single pictures (the
  // toolkit's among them) drop a frame's place on the screen.
  if (!animated) plans[0].rect = PixelRect{0, 0, width, height};
  const std::vector<FramePixels> pixels = framePixels(screens, plans, width);
  const Palettes palettes = choosePalettes(pixels);

  const ColourMap globalMap = palettes.shared.empty() ? nullptr : colourMap(palettes.shared);
  GifWriter writer(width, height, globalMap.get());
  if (animated) writer.loopForever();
  for (size_t k = 0; k < frames.size(); ++k) {
    const FramePixels& f = pixels[k];
    const IndexedColours& indexed = palettes.frames[k];
    const std::vector<uint32_t>& palette = globalMap ? palettes.shared : indexed.palette;
    const ColourMap localMap =
        globalMap ? nullptr : colourMap(palette.empty() ? std::vector<uint32_t>{0} : palette);
    const int transparent = std::max<int>(1, int(palette.size()));

    GraphicsControlBlock control{};
    control.DisposalMode = int(plans[k].disposal);
    control.UserInputFlag = false;
    control.DelayTime = animated ? gifDelayFromDuration(durationsMs[k]) : 0;
    control.TransparentColor = transparent;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    check(EGifPutExtension(writer.gif, GRAPHICS_EXT_FUNC_CODE, 4, extension), writer.gif, "frame timing");
    const PixelRect& rect = f.rect;
    check(EGifPutImageDesc(writer.gif, rect.x, rect.y, rect.w, rect.h, false, localMap.get()), writer.gif,
          "frame");
    std::vector<GifPixelType> line(size_t(rect.w));
    size_t next = 0;
    for (int y = 0; y < rect.h; ++y) {
      for (int x = 0; x < rect.w; ++x)
        line[size_t(x)] = f.drawn[size_t(y) * size_t(rect.w) + size_t(x)] ? indexed.indices[next++]
                                                                          : GifPixelType(transparent);
      check(EGifPutLine(writer.gif, line.data(), rect.w), writer.gif, "pixels");
    }
  }
  return writer.finish();
}

}  // namespace

std::string encodeGifAnimation(const std::vector<Picture>& frames, const std::vector<int>& durationsMs) {
  return encode(frames, durationsMs, true);
}

std::string encodeGifPicture(const Picture& picture) { return encode({picture}, {0}, false); }

}  // namespace qorl::pictures
