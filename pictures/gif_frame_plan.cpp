#include "pictures/gif_frame_plan.h"

#include <algorithm>

namespace qorl::pictures {

namespace {

// Grows to hold points and rectangles.
struct Bounds {
  int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
  void add(int x, int y) {
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x);
    bottom = std::max(bottom, y);
  }
  void add(const PixelRect& r) {
    if (r.empty()) return;
    add(r.x, r.y);
    add(r.x + r.w - 1, r.y + r.h - 1);
  }
  PixelRect rect() const {
    return right < 0 ? PixelRect{} : PixelRect{left, top, right - left + 1, bottom - top + 1};
  }
};

bool inside(const PixelRect& r, int x, int y) {
  return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

// Pixels where `next` is transparent but `shown` is not: only a "clear"
// disposal can take them away.
PixelRect uncovered(const ScreenPixels& shown, const ScreenPixels& next, int width) {
  Bounds b;
  for (size_t i = 0; i < shown.size(); ++i)
    if (next[i] == kTransparentPixel && shown[i] != kTransparentPixel)
      b.add(int(i % size_t(width)), int(i / size_t(width)));
  return b.rect();
}

// Pixels where `next` differs from `shown` once `cleared` is transparent.
PixelRect changed(const ScreenPixels& shown, const PixelRect& cleared, const ScreenPixels& next, int width) {
  Bounds b;
  for (size_t i = 0; i < shown.size(); ++i) {
    const int x = int(i % size_t(width)), y = int(i / size_t(width));
    const uint32_t before = inside(cleared, x, y) ? kTransparentPixel : shown[i];
    if (before != next[i]) b.add(x, y);
  }
  return b.rect();
}

PixelRect united(const PixelRect& a, const PixelRect& b) {
  Bounds u;
  u.add(a);
  u.add(b);
  return u.rect();
}

}  // namespace

ScreenPixels screenPixels(const Picture& picture) {
  const size_t w = size_t(picture.width), h = size_t(picture.height);
  ScreenPixels out(w * h);
  const auto* px = reinterpret_cast<const unsigned char*>(picture.rgba.data());
  for (size_t row = 0; row < h; ++row) {
    const unsigned char* s = px + (h - 1 - row) * w * 4;  // pictures store the bottom row first
    for (size_t x = 0; x < w; ++x, s += 4)
      out[row * w + x] = s[3] < kGifAlphaThreshold
                             ? kTransparentPixel
                             : 0xFF000000u | uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2];
  }
  return out;
}

std::vector<GifFramePlan> planGifFrames(const std::vector<ScreenPixels>& frames, int width) {
  std::vector<GifFramePlan> plans(frames.size());
  if (frames.empty()) return plans;
  // What the screen shows before each frame is drawn: at first nothing,
  // so the first frame stores the rectangle of its visible pixels.
  ScreenPixels before(frames[0].size(), kTransparentPixel);
  plans[0].rect = changed(before, PixelRect{}, frames[0], width);
  for (size_t k = 1; k < frames.size(); ++k) {
    const ScreenPixels &shown = frames[k - 1], &next = frames[k];
    GifFramePlan& last = plans[k - 1];
    // "Clear": the earlier frame's rectangle grows to cover what must go
    // (it draws those pixels as they already are); always possible.
    const PixelRect cleared = united(last.rect, uncovered(shown, next, width));
    GifDisposal disposal = GifDisposal::Clear;
    PixelRect rect = changed(shown, cleared, next, width);
    int64_t cost = rect.area() + cleared.area() - last.rect.area();
    if (uncovered(shown, next, width).empty()) {
      const PixelRect kept = changed(shown, PixelRect{}, next, width);
      if (kept.area() <= cost) {
        disposal = GifDisposal::Keep;
        rect = kept;
        cost = kept.area();
      }
    }
    // "Previous": back to what the screen showed before the earlier frame.
    if (uncovered(before, next, width).empty()) {
      const PixelRect restored = changed(before, PixelRect{}, next, width);
      if (restored.area() < cost) {
        disposal = GifDisposal::Previous;
        rect = restored;
      }
    }
    last.disposal = disposal;
    if (disposal == GifDisposal::Clear) last.rect = cleared;
    plans[k].rect = rect;
    before = screenAfter(shown, before, last, width);
  }
  // Looping draws the first frame over what the last one leaves.
  GifFramePlan& last = plans.back();
  if (!uncovered(frames.back(), frames.front(), width).empty()) {
    if (uncovered(before, frames.front(), width).empty()) {
      last.disposal = GifDisposal::Previous;
    } else {
      last.disposal = GifDisposal::Clear;
      last.rect = united(last.rect, uncovered(frames.back(), frames.front(), width));
    }
  }
  return plans;
}

ScreenPixels screenAfter(const ScreenPixels& frame, const ScreenPixels& before, const GifFramePlan& plan,
                         int width) {
  if (plan.disposal == GifDisposal::Previous) return before;
  ScreenPixels out = frame;
  if (plan.disposal == GifDisposal::Clear)
    for (int y = plan.rect.y; y < plan.rect.y + plan.rect.h; ++y)
      std::fill_n(out.begin() + (size_t(y) * size_t(width) + size_t(plan.rect.x)), size_t(plan.rect.w),
                  kTransparentPixel);
  return out;
}

}  // namespace qorl::pictures
