/*
 * Sets up the scene's GL state and transforms: initSceneGL once for each context, then
 * beginScenePicture (perspective) or beginFlatPicture (orthographic) at the start of each picture.
 * loadSceneProjection restores the perspective after a flat picture, and actualSizeZoom gives the
 * zoom at which pixels match one to one.
 */
#include "render/scene.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

namespace qorl {

void initSceneGL() {
  glEnable(GL_TEXTURE_2D);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  loadSceneProjection();
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);
}

void beginScenePicture(double zoom) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLoadIdentity();
  // The perspective eye sits at the origin looking down negative z, so the drawing plane is moved
  // zoom units along negative z to come into view.
  glTranslatef(0.0f, 0.0f, -static_cast<float>(zoom));
}

void loadSceneProjection() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(kSceneFieldOfViewDegrees, kSceneAspect, kSceneNear, kSceneFar);
  glMatrixMode(GL_MODELVIEW);
}

void beginFlatPicture(const SpriteRect& area) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Scene units grow upwards where sprite pixels grow downwards.
  const double unit = kSceneUnitsPerSpritePixel;
  glOrtho(area.left * unit, area.right * unit, -area.bottom * unit, -area.top * unit, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

double actualSizeZoom(int height) {
  // The view spans 2 * zoom * tan(fov / 2) scene units upwards.
  const double halfFieldRadians = kSceneFieldOfViewDegrees / 2.0 * std::acos(-1.0) / 180.0;
  // Example: a height of 400 gives 400 * 0.04 / (2 * tan 22.5°) = 16 / 0.828, about 19.3 scene
  // units.
  return height * kSceneUnitsPerSpritePixel / (2.0 * std::tan(halfFieldRadians));
}

}  // namespace qorl
