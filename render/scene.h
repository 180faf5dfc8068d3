// The view's scene: a 45-degree perspective of the drawing plane z = 0,
// seen from `zoom` scene units away, with the sprite origin at the centre.
// One sprite pixel is 0.04 scene units. The editor's view and the headless
// renderer both go through these two calls, so a rendered picture is exactly
// what the view shows at the same size and zoom.
#pragma once

#include "render/frame_extent.h"

namespace qorl {

constexpr double kSceneFieldOfViewDegrees = 45.0;
constexpr double kSceneAspect = 400.0 / 400.0;  // fixed: a non-square view stretches the picture
constexpr double kSceneNear = 0.1;
constexpr double kSceneFar = 10000.0;
constexpr double kSceneUnitsPerSpritePixel = 0.04;

// One-time state of a fresh context: textures on, the projection, and
// "over" blending. The clear colour stays GL's initial transparent black, and
// depth test, lighting and culling stay off.
void initSceneGL();

// Starts one picture: clears colour and depth, and loads the modelview
// transform that puts the drawing plane `zoom` units in front of the eye.
void beginScenePicture(double zoom);

// The zoom at which one sprite pixel covers exactly one picture pixel
// upwards in a picture `height` pixels high (and across when it is square).
double actualSizeZoom(int height);

// Loads the view's perspective projection (initSceneGL does it once).
void loadSceneProjection();

// Starts a flat picture (no perspective) in which `area` of sprite space
// fills the viewport, as thumbnails are made: clears colour and depth and
// replaces the projection. initSceneGL's other state (textures, blending)
// still applies; loadSceneProjection brings the perspective back.
void beginFlatPicture(const SpriteRect& area);

}  // namespace qorl
