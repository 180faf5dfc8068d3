// GIF files written with giflib, from RGBA pictures of one size. Pixels
// with alpha below 128 are transparent, the others opaque. Every frame
// stores only the rectangle in which the screen changes (the first one: its
// visible pixels; see
// gif_frame_plan.h), and inside it only the pixels that change, the rest
// left transparent so that the compression sees long runs. Palettes keep
// one entry for transparency: one global palette when all frames together
// have at most 255 colours; a local palette per frame, exact, when each
// frame's own colours fit one but not all together; otherwise one global
// palette quantised from every frame (median cut, Floyd-Steinberg
// dithering), which costs no table per frame.
#pragma once

#include <string>
#include <vector>

#include "pictures/picture_io.h"

namespace qorl::pictures {

// An animation that loops forever, each frame shown for its duration (one
// per frame, stored as gif_timing.h says). The caller checks the frames and
// the durations.
std::string encodeGifAnimation(const std::vector<Picture>& frames, const std::vector<int>& durationsMs);

// One picture, without timing or looping.
std::string encodeGifPicture(const Picture& picture);

}  // namespace qorl::pictures
