/*
 * Sets up fixed-function OpenGL state for drawing sprites: initSceneGL enables textures and alpha
 * blending and sets a perspective projection, then each picture starts with beginScenePicture
 * (perspective view pushed back by zoom) or beginFlatPicture (orthographic over a rectangle).
 */
#include "sprite/scene.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace qorl {

void initSceneGL() {
  glEnable(GL_TEXTURE_2D);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  gluPerspective(kSceneFieldOfViewDegrees, kSceneAspect, kSceneNear, kSceneFar);
  glMatrixMode(GL_MODELVIEW);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);
}

void beginScenePicture(int zoom) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLoadIdentity();
  glTranslatef(0.0f, 0.0f, -static_cast<float>(zoom));
}

void beginFlatPicture(const SceneRect& area) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(area.left, area.right, area.bottom, area.top, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

}  // namespace qorl
