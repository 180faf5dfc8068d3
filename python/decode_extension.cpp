// The native extension `_decode`: the pixel conversions of render/decode.h
// for Python. Byte arguments accept any contiguous buffer (bytes, bytearray,
// memoryview); results are new `bytes`. Bad arguments raise ValueError.
#include <pybind11/pybind11.h>

#include <string>
#include <string_view>

#include "render/decode.h"

namespace py = pybind11;

namespace {

// A read-only view of an object's bytes, held for the duration of one call.
// PyBUF_SIMPLE refuses non-contiguous buffers, and str is not a buffer, so
// text passed by mistake is a TypeError rather than silently encoded.
class ByteArg {
 public:
  ByteArg(const py::object& obj, const char* name) {
    if (PyObject_GetBuffer(obj.ptr(), &view_, PyBUF_SIMPLE) != 0) {
      PyErr_Clear();
      throw py::type_error(std::string(name) + " must be a bytes-like object, not " +
                           std::string(py::str(py::type::handle_of(obj).attr("__name__"))));
    }
  }
  ~ByteArg() { PyBuffer_Release(&view_); }
  ByteArg(const ByteArg&) = delete;
  ByteArg& operator=(const ByteArg&) = delete;

  std::string_view bytes() const {
    return {static_cast<const char*>(view_.buf), static_cast<size_t>(view_.len)};
  }

 private:
  Py_buffer view_{};
};

// Runs a conversion without the interpreter lock (the buffers stay exported,
// so nobody can resize them meanwhile) and hands the result over as bytes.
template <typename F>
py::bytes convert(F&& work) {
  std::string result;
  {
    py::gil_scoped_release unlocked;
    result = work();
  }
  return py::bytes(result);
}

}  // namespace

PYBIND11_MODULE(_decode, m) {
  m.doc() = "Pixel conversions for sprite images (palette lookup, PackBits, row flip, magenta key).";

  m.def(
      "rgbaDecode",
      [](const py::object& indices, const py::object& palette) {
        ByteArg idx(indices, "indices"), pal(palette, "palette");
        return convert([&] { return qorl::rgbaDecode(idx.bytes(), pal.bytes()); });
      },
      py::arg("indices"), py::arg("palette"),
      "RGBA bytes for palette-index bytes: colour from the 4-byte palette entry,\n"
      "alpha 0 for index 0 and 255 for every other index. The palette must hold\n"
      "at least 1024 bytes.");

  m.def(
      "rgbDecode",
      [](const py::object& indices, const py::object& palette) {
        ByteArg idx(indices, "indices"), pal(palette, "palette");
        return convert([&] { return qorl::rgbDecode(idx.bytes(), pal.bytes()); });
      },
      py::arg("indices"), py::arg("palette"), "RGB bytes (3 per pixel) for palette-index bytes.");

  m.def(
      "rleDecode",
      [](const py::object& packed, int64_t decodedSize) {
        ByteArg data(packed, "packed");
        return convert([&] { return qorl::rleDecode(data.bytes(), decodedSize); });
      },
      py::arg("packed"), py::arg("decodedSize"),
      "Unpacks PackBits run-length data into exactly decodedSize bytes.\n"
      "Header byte n (signed): 0..127 copy n+1 bytes, -1..-127 repeat the next\n"
      "byte 1-n times, -128 padding. Overruns, short data and leftovers raise ValueError.");

  m.def(
      "upsidedown",
      [](const py::object& pixels, int64_t width, int64_t height, int64_t bytesPerPixel) {
        ByteArg data(pixels, "pixels");
        return convert([&] { return qorl::upsidedown(data.bytes(), width, height, bytesPerPixel); });
      },
      py::arg("pixels"), py::arg("width"), py::arg("height"), py::arg("bytesPerPixel"),
      "The image with its rows in reverse order; pixels must hold exactly\n"
      "width * height * bytesPerPixel bytes.");

  m.def(
      "pinkerase",
      [](const py::object& rgba) {
        ByteArg data(rgba, "rgba");
        return convert([&] { return qorl::pinkerase(data.bytes()); });
      },
      py::arg("rgba"),
      "RGBA bytes with every magenta pixel (255, 0, 255, any alpha) made\n"
      "transparent black (0, 0, 0, 0).");
}
