// The OpenGL view: owns the program's only GL context, sets up projection and
// blending, and hands every repaint and mouse event to its mediator.
#pragma once

#include <wx/glcanvas.h>

#include <string>

class wxMouseEvent;

// What the view needs of the window that hosts it (the main window).
class qorlGLMediator {
 public:
  virtual ~qorlGLMediator() = default;
  virtual void draw() = 0;  // may throw: the repaint is then abandoned unswapped
  virtual void mouseDown(wxMouseEvent& event) = 0;
  virtual void mouseUp(wxMouseEvent& event) = 0;
  virtual void mouseMove(wxMouseEvent& event) = 0;
  // Reports the exception being handled when one of the calls above threw
  // (`where` names it); the view then goes on. Called inside a catch block.
  // By default the message goes to standard error.
  virtual void reportError(const char* where) noexcept;
};

class qorlGLCanvas : public wxGLCanvas {
 public:
  qorlGLCanvas(wxWindow* parent, qorlGLMediator* mediator);
  ~qorlGLCanvas() override;

  void OnPaint(wxPaintEvent& event);
  bool RedrawGL();  // false when the mediator's draw failed (nothing swapped)
  void InitGL();
  void OnSize(wxSizeEvent& event);
  void OnEraseBackground(wxEraseEvent& event);
  void wheel(wxMouseEvent& event);

  // The view's picture as a repaint makes it now (redrawn, then shown):
  // RGBA rows bottom first, alpha as drawn. 0 x 0 when the view cannot draw.
  struct Grab {
    int width = 0;
    int height = 0;
    std::string rgba;
  };
  Grab grabPicture();

  wxGLContext* GetContext() const { return context_; }
  bool MakeCurrent();  // SetCurrent with this view's context

  qorlGLMediator* mediator;
  bool inited = false;
  int wheelacc = 0;
  // Distance of the drawing plane from the eye, in scene units: the wheel
  // moves it by whole units, the View menu's zoom commands to any distance.
  double zoom = 10;

 private:
  wxGLContext* context_ = nullptr;
};
