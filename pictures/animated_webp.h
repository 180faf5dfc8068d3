// Animated WebP files with full alpha, through libwebp's animation encoder
// and decoder. Writing is lossless by default (every pixel, alpha
// included, comes back exactly) or lossy at a quality; the file loops
// forever, each frame shown for its duration. The encoder stores a frame
// identical to the one before only once, adding its duration to that one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pictures/picture_io.h"

namespace qorl::pictures {

// Largest side of a WebP picture (the format's own limit).
constexpr int kMaxWebpSide = 16383;

struct WebpOptions {
  // Lossy at this quality (0 to 100); lossless when left out.
  std::optional<float> quality;
};

// Frame k shown for durationsMs[k] (1 to 65535). PictureError for no
// frames, frames of different sizes or above kMaxWebpSide, a quality out of
// range, or not one duration per frame.
std::string encodeAnimatedWebp(const std::vector<Picture>& frames, const std::vector<int>& durationsMs,
                               const WebpOptions& options = {});

// Whether the bytes are a WebP file (RIFF ... WEBP).
bool isWebp(std::string_view bytes);

// Every frame of a WebP (a still one is one frame), each the whole canvas
// as shown, with its duration (a duration of 0 plays, as in browsers, for
// 100 ms; kept to 1..65535). The canvas size and frame count are checked
// against kMaxPictureSide and `maxPixels` (all frames together) before
// anything is decoded. PictureError naming `name` for a damaged file.
std::vector<TimedPicture> decodeWebpFrames(std::string_view bytes, const std::string& name,
                                           uint64_t maxPixels);

}  // namespace qorl::pictures
