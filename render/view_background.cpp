/*
 * Paints the view's background over the whole viewport in window pixels, before the frame is
 * drawn. Colour is one opaque quad; Checkerboard is a light quad with dark cells drawn over it;
 * Black draws nothing, since the clear already made it. Texturing and blending are switched off,
 * and both matrices are replaced, then restored on the way out.
 */
#include "render/view_background.h"

#include <GL/gl.h>

namespace qorl {

namespace {

void fillRect(int x0, int y0, int x1, int y1) {
  glVertex2i(x0, y0);
  glVertex2i(x1, y0);
  glVertex2i(x1, y1);
  glVertex2i(x0, y1);
}

}  // namespace

void drawViewBackground(const ViewBackground& background) {
  if (background.kind == ViewBackground::Kind::Black) return;
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  const int width = viewport[2], height = viewport[3];

  // Opaque and untextured, in window pixels.
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();

  glBegin(GL_QUADS);
  if (background.kind == ViewBackground::Kind::Colour) {
    glColor4ub(background.colour[0], background.colour[1], background.colour[2], 255);
    fillRect(0, 0, width, height);
  } else {
    glColor4ub(kViewCheckerLight, kViewCheckerLight, kViewCheckerLight, 255);
    fillRect(0, 0, width, height);
    glColor4ub(kViewCheckerDark, kViewCheckerDark, kViewCheckerDark, 255);
    const int cell = kViewCheckerCell;
    // Rows with an even cell index start their dark cells one cell in, so the lower left cell
    // stays light. Example with cells of 8: row y = 0 gets dark cells at x = 8, 24, 40 and so on,
    // and row y = 8 at x = 0, 16, 32.
    for (int y = 0; y < height; y += cell)
      for (int x = ((y / cell) % 2 == 0) ? cell : 0; x < width; x += 2 * cell)
        fillRect(x, y, x + cell, y + cell);
  }
  glEnd();

  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
}

}  // namespace qorl
