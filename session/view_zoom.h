// The view's zoom commands, worked out on the view's zoom (the distance of
// the drawing plane, render/scene.h) without the toolkit. The view's scale
// is the number of window pixels one sprite pixel covers upwards; Zoom in
// and Zoom out step along a ladder of scales (whole numbers from 1 up, so
// pixel art stays evenly square), Actual size is scale 1 and Fit frame
// shows a frame whole with a margin.
#pragma once

#include <optional>

#include "render/frame_extent.h"

namespace qorl {

// Window pixels per sprite pixel at `zoom` in a view `height` pixels high;
// infinite when the drawing plane is at or behind the eye.
double viewScale(double zoom, int height);
// The zoom that gives `scale`.
double zoomForScale(double scale, int height);

// The next scale up or down the ladder from the current one (the zoom
// unchanged at the ladder's end).
double zoomedIn(double zoom, int height);
double zoomedOut(double zoom, int height);

// The zoom at which `extent` (around the sprite origin, the view's centre)
// fits the view with a margin, whatever its height; nothing for an empty
// frame.
std::optional<double> fittingZoom(const std::optional<SpriteRect>& extent);

}  // namespace qorl
