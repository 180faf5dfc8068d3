/*
 * Packs the requested sizes into one sheet and returns where each one goes. packRectangles grows
 * each size by the padding and orders the sizes by longer side, then by area. It then tries sheet
 * sizes from small to large, building a fresh MaxRectsBin for each try until every rectangle fits.
 * Powers of two are tried in order of area; other sheets are squares that grow by 2 %. The bin
 * keeps its free space as rectangles that may overlap one another, and split carves each placed
 * rectangle out of them. After a fit, the padding is taken off again and the sheet is cut to the
 * extent that was used.
 */
#include "pictures/atlas_packer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace qorl::pictures {

namespace {

bool contains(const PixelRect& outer, const PixelRect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

// The comparisons are strict, so rectangles that only share an edge do not overlap.
bool overlaps(const PixelRect& a, const PixelRect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

class MaxRectsBin {
 public:
  MaxRectsBin(int width, int height) : free_{PixelRect{0, 0, width, height}} {}

  // Uses best short side fit. For a 10x4 rectangle in a free 12x8 one, the leftovers are 2 and 4,
  // so the short side is 2. A smaller long side breaks ties, and on a full tie the first free
  // rectangle wins. The rectangle goes in the chosen free rectangle's top-left corner.
  bool insert(int w, int h, PixelRect& placed) {
    int64_t bestShort = INT64_MAX, bestLong = INT64_MAX;
    const PixelRect* best = nullptr;
    for (const PixelRect& f : free_) {
      if (w > f.w || h > f.h) continue;
      const int64_t dw = f.w - w, dh = f.h - h;
      const int64_t shortSide = std::min(dw, dh), longSide = std::max(dw, dh);
      if (shortSide < bestShort || (shortSide == bestShort && longSide < bestLong)) {
        bestShort = shortSide;
        bestLong = longSide;
        best = &f;
      }
    }
    if (!best) return false;
    placed = PixelRect{best->x, best->y, w, h};
    split(placed);
    return true;
  }

 private:
  // Every free rectangle the new one overlaps gives way to the (up to
  // four) maximal rectangles around it; those inside another go.
  void split(const PixelRect& used) {
    std::vector<PixelRect> kept, added;
    kept.reserve(free_.size());
    for (const PixelRect& f : free_) {
      if (!overlaps(f, used)) {
        kept.push_back(f);
        continue;
      }
      // Each piece spans the whole of f along one axis, so pieces overlap. For f {0,0,10,10} and
      // used {0,0,4,3}, the pieces are {4,0,6,10} and {0,3,10,7}.
      if (used.x > f.x) added.push_back({f.x, f.y, used.x - f.x, f.h});
      if (used.x + used.w < f.x + f.w)
        added.push_back({used.x + used.w, f.y, f.x + f.w - used.x - used.w, f.h});
      if (used.y > f.y) added.push_back({f.x, f.y, f.w, used.y - f.y});
      if (used.y + used.h < f.y + f.h)
        added.push_back({f.x, used.y + used.h, f.w, f.y + f.h - used.y - used.h});
    }
    // Only the new pieces can be inside another rectangle, or hold an old
    // one: the old ones did not hold each other before.
    std::vector<PixelRect> fresh;
    for (size_t i = 0; i < added.size(); ++i) {
      bool inside = false;
      for (size_t j = 0; j < added.size() && !inside; ++j)
        inside = j != i && contains(added[j], added[i]) && !(added[j] == added[i] && j > i);
      for (size_t j = 0; j < kept.size() && !inside; ++j) inside = contains(kept[j], added[i]);
      if (!inside) fresh.push_back(added[i]);
    }
    free_.clear();
    // A kept rectangle that lies inside a new piece is dropped.
    for (const PixelRect& k : kept) {
      bool inside = false;
      for (size_t j = 0; j < fresh.size() && !inside; ++j) inside = contains(fresh[j], k);
      if (!inside) free_.push_back(k);
    }
    free_.insert(free_.end(), fresh.begin(), fresh.end());
  }

  // Starts as the whole bin.
  std::vector<PixelRect> free_;
};

// For example, 100 gives 128, and any n up to 1 gives 1.
int nextPowerOfTwo(int64_t n) {
  int64_t p = 1;
  while (p < n) p *= 2;
  return int(std::min<int64_t>(p, INT32_MAX));
}

// Places every rectangle (already grown by the padding) in a bin of
// width x height, largest first; false when one does not fit.
bool packInto(const std::vector<PixelRect>& sizes, const std::vector<size_t>& order, int width, int height,
              std::vector<PixelRect>& placed) {
  MaxRectsBin bin(width, height);
  // Results are stored by request index, even though they are placed in size order.
  placed.assign(sizes.size(), PixelRect{});
  for (size_t i : order)
    if (!bin.insert(sizes[i].w, sizes[i].h, placed[i])) return false;
  return true;
}

}  // namespace

std::optional<Packing> packRectangles(const PackRequest& request) {
  // A negative padding counts as none.
  const int padding = std::max(0, request.padding);
  std::vector<PixelRect> sizes;
  int64_t area = 0;
  int widest = 1, tallest = 1;
  for (const PixelRect& r : request.sizes) {
    // Padding goes to the right and bottom of each rectangle, so a 16x16 frame with padding 2
    // takes 18x18.
    sizes.push_back(PixelRect{0, 0, r.w + padding, r.h + padding});
    area += sizes.back().area();
    widest = std::max(widest, sizes.back().w);
    tallest = std::max(tallest, sizes.back().h);
  }
  std::vector<size_t> order(sizes.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // The sort is stable, so equal sizes keep their request order.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const int maxA = std::max(sizes[a].w, sizes[a].h), maxB = std::max(sizes[b].w, sizes[b].h);
    if (maxA != maxB) return maxA > maxB;
    return sizes[a].area() > sizes[b].area();
  });

  // The padding after the last column and row lies outside the sheet.
  const int64_t limit = int64_t(request.maxSide) + padding;
  Packing result;
  auto attempt = [&](int64_t w, int64_t h) {
    // With maxSide 64 and padding 2, bins up to 66 are tried.
    if (w > limit || h > limit) return false;
    if (!packInto(sizes, order, int(w), int(h), result.placed)) return false;
    // The sheet ends at the furthest right and bottom edges once the padding is removed, so
    // trailing padding is not counted.
    int usedW = 0, usedH = 0;
    for (PixelRect& p : result.placed) {
      p.w -= padding;
      p.h -= padding;
      usedW = std::max(usedW, p.x + p.w);
      usedH = std::max(usedH, p.y + p.h);
    }
    result.width = request.powerOfTwo ? nextPowerOfTwo(usedW) : std::max(1, usedW);
    result.height = request.powerOfTwo ? nextPowerOfTwo(usedH) : std::max(1, usedH);
    return true;
  };

  if (request.powerOfTwo) {
    // Sides in the order of the sheet's area, the wider one first.
    std::vector<std::pair<int64_t, int64_t>> sides;
    // Only sheets whose padded area can hold the total padded area are tried.
    for (int64_t w = nextPowerOfTwo(widest - padding); w <= limit; w *= 2)
      for (int64_t h = nextPowerOfTwo(tallest - padding); h <= limit; h *= 2)
        if ((w + padding) * (h + padding) >= area) sides.emplace_back(w, h);
    std::stable_sort(sides.begin(), sides.end(), [](const auto& a, const auto& b) {
      return a.first * a.second != b.first * b.second ? a.first * a.second < b.first * b.second
                                                      : a.first > b.first;
    });
    for (const auto& [w, h] : sides)
      if (attempt(w + padding, h + padding)) return result;
    return std::nullopt;
  }
  // Squares from the rectangles' own area up, 2 % at a time.
  int64_t side = std::max<int64_t>({widest, tallest, int64_t(std::ceil(std::sqrt(double(area))))});
  for (;;) {
    if (attempt(std::max<int64_t>(side, widest), std::max<int64_t>(side, tallest))) return result;
    if (side >= limit) return std::nullopt;
    // A side of 100 becomes 102. A side of 30 would stay at 30 (30*51/50), so it becomes 31. The
    // last try is the limit itself.
    side = std::min(limit, std::max(side + 1, side * 51 / 50));
  }
}

}  // namespace qorl::pictures
