// `qorl-sprite render`: draws frames of a ".sprite" document to PNG files
// through the same scene set-up and drawing code as the editor's view, in an
// off-screen GL context (GLX with an X display, else surfaceless EGL).
//
//   render FILE -o OUT.png [--anim N] [--frame N] [--size WxH] [--zoom Z]
//   render FILE --all DIR [--size WxH] [--zoom Z]
//
// Animations and frames count from 1, as the editor's controls do. The
// picture is what the view shows at that size and zoom, in straight alpha
// (transparent where nothing is drawn), pixel for pixel what `sheet` and
// `gif` draw: all go through pictures::FrameRenderer.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qorl::cli {

// `args` are the words after "render". Returns the process exit status: 0 on
// success, 1 when the document cannot be read or drawn or a picture cannot
// be written, 2 for a usage error. Messages go to `err`, the summary of
// --all to `out`.
int renderCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The same on the standard streams, as the command table of main calls it.
int runRender(const std::vector<std::string>& args);

extern const char* const kRenderUsage;

}  // namespace qorl::cli
