#include "session/view_zoom.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "render/scene.h"

namespace qorl {

namespace {

constexpr std::array<double, 21> kScales{1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 3, 1.0 / 2, 2.0 / 3, 1,
                                         1.5,      2,       3,       4,       5,       6,       8,
                                         10,       12,      16,      20,      24,      32,      48};
// Scales this close count as the same step.
constexpr double kSameScale = 1e-6;
// Room left around a fitted frame, as a part of the view.
constexpr double kFitMargin = 1.1;

}  // namespace

double viewScale(double zoom, int height) {
  if (zoom <= 0) return std::numeric_limits<double>::infinity();
  return actualSizeZoom(height) / zoom;
}

double zoomForScale(double scale, int height) { return actualSizeZoom(height) / scale; }

double zoomedIn(double zoom, int height) {
  const double scale = viewScale(zoom, height);
  for (double step : kScales)
    if (step > scale * (1 + kSameScale)) return zoomForScale(step, height);
  return zoom;
}

double zoomedOut(double zoom, int height) {
  const double scale = viewScale(zoom, height);
  for (auto it = kScales.rbegin(); it != kScales.rend(); ++it)
    if (*it < scale * (1 - kSameScale)) return zoomForScale(*it, height);
  return zoom;
}

std::optional<double> fittingZoom(const std::optional<SpriteRect>& extent) {
  if (!extent) return std::nullopt;
  const double reach = std::max(
      {std::fabs(extent->left), std::fabs(extent->right), std::fabs(extent->top), std::fabs(extent->bottom)});
  if (!(reach > 0) || !std::isfinite(reach)) return std::nullopt;
  // The view shows the same number of sprite pixels across as upwards
  // (its projection is square), zoom / actualSizeZoom(1) of them.
  return actualSizeZoom(1) * 2.0 * reach * kFitMargin;
}

}  // namespace qorl
