// Exports of a whole document, shared by the qorlimage module, the bundled
// exporter plugins and qorl-sprite: every frame to PNG files, a sprite sheet
// with its atlas, one animation to an animated GIF. Frames are rendered by
// FrameRenderer; every file is encoded before the first is written, and
// each appears only once complete, so a failure leaves no partial output.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/sprite.h"
#include "pictures/alpha_matte.h"
#include "pictures/animated_webp.h"
#include "pictures/frame_renderer.h"
#include "pictures/packed_sheet.h"
#include "pictures/sprite_sheet.h"

namespace qorl::pictures {

// Every frame of the animation, or of every animation in order when
// `animation` is empty; forEachFrame hands each to `take` as it is drawn
// (with its position in that order), so that only one is held at a time.
std::vector<Picture> renderFrames(const Sprite& sprite, const FrameGeometry& geometry,
                                  std::optional<int64_t> animation = std::nullopt);
void forEachFrame(const Sprite& sprite, const FrameGeometry& geometry, std::optional<int64_t> animation,
                  const std::function<void(size_t, Picture)>& take);

// FOLDER/NAME_aA_fF.png for every frame of every animation (A and F from
// 1); returns the paths written. The folder must exist.
std::vector<std::string> exportFrames(const Sprite& sprite, const std::string& folder,
                                      const std::string& name, const FrameGeometry& geometry);

// The sheet picture (PNG) and its JSON atlas, packed or in a grid as
// `options` say (packed_sheet.h, sprite_sheet.h).
struct SheetSummary {
  int width = 0;
  int height = 0;
  size_t frames = 0;
  size_t stored = 0;  // distinct rectangles on the sheet (all frames in a grid)
  SheetLayout grid;   // the grid packing's cells
};
SheetSummary exportSheet(const Sprite& sprite, const std::string& sheetPath, const std::string& atlasPath,
                         const FrameGeometry& geometry, const SheetOptions& options);

// Animation `animation` (from 0) as a looping GIF: each frame shown for its
// own duration, or every one for `delayMs` when it is given; with a matte,
// partly transparent pixels are blended over it first. Returns what the
// alpha threshold did to partly transparent pixels.
ThresholdedPixels exportGif(const Sprite& sprite, int64_t animation, const std::string& path,
                            const FrameGeometry& geometry, std::optional<int> delayMs = std::nullopt,
                            std::optional<MatteColour> matte = std::nullopt);

// The animation as a looping animated WebP (lossless unless a quality is
// given) or APNG, with full alpha, each frame shown for its own duration.
void exportWebp(const Sprite& sprite, int64_t animation, const std::string& path,
                const FrameGeometry& geometry, const WebpOptions& options = {});
void exportApng(const Sprite& sprite, int64_t animation, const std::string& path,
                const FrameGeometry& geometry);

// The durations of the frames of the animation, or of every animation in
// order when `animation` is empty (the order of renderFrames).
std::vector<int> frameDurations(const Sprite& sprite, std::optional<int64_t> animation = std::nullopt);

// PictureError when `output` names the same file as one of `inputs`, or
// two outputs name one file: inputs are never written.
void checkOutputs(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs);

}  // namespace qorl::pictures
