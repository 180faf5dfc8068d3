// Reference for the start-up benchmark: a bare wxWidgets program that opens
// one frame holding one OpenGL canvas, repaints it once, prints a line and
// ends. What the editor does on top of this is what the benchmark measures.
#include <GL/gl.h>
#include <wx/glcanvas.h>
#include <wx/wx.h>

#include <cstdio>

namespace {

class Canvas : public wxGLCanvas {
 public:
  explicit Canvas(wxWindow* parent) : wxGLCanvas(parent, wxID_ANY, attributes()), context_(this) {
    Bind(wxEVT_PAINT, &Canvas::paint, this);
  }

 private:
  static const int* attributes() {
    static const int attrs[] = {WX_GL_RGBA, WX_GL_DOUBLEBUFFER, WX_GL_DEPTH_SIZE, 16, 0};
    return attrs;
  }
  void paint(wxPaintEvent&) {
    wxPaintDC dc(this);
    SetCurrent(context_);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SwapBuffers();
    if (!painted_) {
      painted_ = true;
      CallAfter([this] {
        std::printf("first-paint\n");
        std::fflush(stdout);
        GetParent()->Close(true);
      });
    }
  }
  wxGLContext context_;
  bool painted_ = false;
};

class App : public wxApp {
 public:
  bool OnInit() override {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "reference", wxPoint(50, 50), wxSize(400, 400));
    new Canvas(frame);
    frame->Show();
    return true;
  }
};

}  // namespace

wxIMPLEMENT_APP(App);
