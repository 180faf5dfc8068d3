// The image commands on the window's face, without their dialogs.
#include <system_error>
#include <vector>

#include "editor/mainframe.h"
#include "editor/qorl_face.h"
#include "model/image_edits.h"
#include "pictures/image_files.h"
#include "python/python_errors.h"

namespace py = pybind11;

namespace qorl::editor {

namespace {

// The image commands without their dialogs: images as a subframe names
// them, (rgba, imageNum). A picture that is no picture raises ValueError,
// the rest as every module translates it (python/python_errors.h); a
// refused or failed command changes nothing.
template <class Body>
auto imageErrors(Body&& body) -> decltype(body()) {
  // translateErrors wraps the inner try, so only PictureError is turned into ValueError here; it
  // sets the Python error and throws error_already_set, and anything else gets the general
  // translation.
  return python::translateErrors([&] {
    try {
      return body();
    } catch (const pictures::PictureError& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
      throw py::error_already_set();
    }
  });
}

// The (rgba, imageNum) pair that every image command here takes as two arguments or returns as one
// tuple.
py::tuple imagePair(qorl::ImageRef image) { return py::make_tuple(image.rgba, image.imageNum); }

}  // namespace

void bindImageCommands(WindowClass& cls) {
  using qorl::ImageRef;
  cls.def(
      "addImages",
      [](const WindowFace& w, py::iterable paths) {
        // Every path is converted before the window is looked up or the document touched, so a bad
        // path raises with nothing changed.
        std::vector<std::string> files;
        for (py::handle path : paths) files.push_back(python::pathArgument(path));
        qorlMainFrame& frame = w.get();
        std::vector<ImageRef> added;
        imageErrors([&] {
          // The whole batch is one edit named "Add pictures"; `added` is filled inside it and read
          // only after imageErrors returns, so a failure never builds the result list.
          frame.session.editImages("Add pictures", [&](qorl::Sprite& document) {
            added = qorl::pictures::addImagesFromFiles(document, files);
          });
        });
        py::list pairs;
        // One tuple per added image, in the order addImagesFromFiles returned them.
        for (ImageRef image : added) pairs.append(imagePair(image));
        return pairs;
      },
      py::arg("paths"));
  cls.def(
      "replaceImage",
      [](const WindowFace& w, int rgba, int64_t imageNum, py::object path) {
        qorlMainFrame& frame = w.get();
        const std::string file = python::pathArgument(path);
        imageErrors([&] {
          frame.session.editImages("Replace picture", [&](qorl::Sprite& document) {
            qorl::pictures::replaceImageFromFile(document, ImageRef{rgba, imageNum}, file);
          });
        });
      },
      py::arg("rgba"), py::arg("imageNum"), py::arg("path"));
  cls.def(
      "exportImage",
      [](const WindowFace& w, int rgba, int64_t imageNum, py::object path) {
        qorlMainFrame& frame = w.get();
        const std::string file = python::pathArgument(path);
        imageErrors([&] {
          // Export reads frame.sprite directly, not through the session, so it records no edit;
          // with no document the SpriteError goes through the general translation, not the
          // ValueError branch.
          if (!frame.sprite) throw qorl::SpriteError("no document is open");
          qorl::pictures::exportImage(*frame.sprite, ImageRef{rgba, imageNum}, file);
        });
      },
      py::arg("rgba"), py::arg("imageNum"), py::arg("path"));
  cls.def(
      "duplicateImage",
      [](const WindowFace& w, int rgba, int64_t imageNum) {
        qorlMainFrame& frame = w.get();
        // imageErrors returns whatever its body returns, here the new image's reference, which
        // becomes the returned pair.
        return imagePair(imageErrors([&] { return frame.session.duplicateImage(ImageRef{rgba, imageNum}); }));
      },
      py::arg("rgba"), py::arg("imageNum"));
  cls.def(
      "removeImage",
      [](const WindowFace& w, int rgba, int64_t imageNum) {
        qorlMainFrame& frame = w.get();
        imageErrors([&] { frame.session.removeImage(ImageRef{rgba, imageNum}); });
      },
      py::arg("rgba"), py::arg("imageNum"));
  cls.def("removeUnusedImages", [](const WindowFace& w) {
    qorlMainFrame& frame = w.get();
    return imageErrors([&] { return frame.session.removeUnusedImages(); });
  });
  cls.def(
      "imageUses",
      [](const WindowFace& w, int rgba, int64_t imageNum) {
        qorlMainFrame& frame = w.get();
        py::list uses;
        // The vector returned by imageErrors is a temporary whose lifetime covers the loop; each
        // use becomes an (animation, frame, subframe) tuple.
        for (const qorl::ImageUse& use : imageErrors([&] {
               return frame.session.imageUses(ImageRef{rgba, imageNum});
             }))
          uses.append(py::make_tuple(use.animation, use.frame, use.subframe));
        return uses;
      },
      py::arg("rgba"), py::arg("imageNum"));
}

}  // namespace qorl::editor
