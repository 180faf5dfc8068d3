// drawAndReadCentre(frame): draws the main window's view into its back
// buffer, as a repaint does, and reads the pixel at the view's centre (RGBA).
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>

#include "editor/mainframe.h"
#include "render/scene.h"

namespace qorl::test {

inline std::array<unsigned char, 4> drawAndReadCentre(qorlMainFrame* frame) {
  std::array<unsigned char, 4> px{};
  if (!frame->glcanvas->MakeCurrent()) {
    ADD_FAILURE() << "no GL context";
    return px;
  }
  if (!frame->glcanvas->inited) {
    frame->glcanvas->inited = true;
    frame->glcanvas->InitGL();
  }
  const wxSize size = frame->glcanvas->GetClientSize();
  glViewport(0, 0, size.GetWidth(), size.GetHeight());
  qorl::beginScenePicture(frame->glcanvas->zoom);
  frame->draw();
  glFinish();
  glReadBuffer(GL_BACK);
  glReadPixels(size.GetWidth() / 2, size.GetHeight() / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  return px;
}

}  // namespace qorl::test
