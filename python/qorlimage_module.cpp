/*
 * Binds the `qorlimage` module for plugins: reading and writing pictures and animated GIFs,
 * rendering sprite frames, building documents from pictures or sheets, exporting frames, sheets,
 * GIFs, WebP and APNG, and reading or writing .sprite files. Each function first converts its
 * arguments: `pathArgument` for paths, `pictureArgument` for pixel data, `documentArgument` for a
 * sprite that is validated and kept alive, and `geometryArgument` for size, zoom and filter. It
 * then runs the library call inside `translated`. Thus Python argument errors come first, and
 * library failures surface as the Python exceptions promised in the module doc.
 */
#include "python/qorlimage_module.h"

#include <pybind11/stl.h>

#include <optional>
#include <system_error>

#include "format/regular_file.h"
#include "format/sprite_file.h"
#include "pictures/animated_gif.h"
#include "pictures/picture_document.h"
#include "pictures/picture_exports.h"
#include "python/python_errors.h"
#include "python/sprite_module.h"
#include "render/offscreen_gl.h"

namespace py = pybind11;

namespace qorl::python {

namespace {

using namespace qorl::pictures;

// Runs `body`, turning the library's failures into the Python exceptions
// the module promises: the shared ones (python/python_errors.h; `file`, when
// given, is the one file the call works on), and its own: a picture that
// cannot be read is a ValueError, no way to render a RuntimeError.
template <class Body>
auto translated(Body&& body, const std::string* file = nullptr) -> decltype(body()) {
  // Two layers: the inner lambda turns this module's own failures into a Python error and throws
  // error_already_set, which translateErrors rethrows as is. Every other std::exception goes on to
  // the shared table.
  return translateErrors(
      [&]() -> decltype(body()) {
        try {
          return body();
        } catch (const PictureError& e) {
          PyErr_SetString(PyExc_ValueError, e.what());
        } catch (const OffscreenGLError& e) {
          PyErr_SetString(PyExc_RuntimeError, e.what());
        }
        // Reached only after one of the two handlers above has set the Python error.
        throw py::error_already_set();
      },
      file);
}

Picture pictureArgument(int width, int height, const py::bytes& rgba, const std::string& what) {
  // The bytes are copied into the Picture before checking; `what` names the picture in the error
  // message, for example the file path or "frame 2".
  Picture picture{width, height, std::string(rgba)};
  translated([&] {
    checkPicture(picture, what);
    return 0;
  });
  return picture;
}

py::tuple pictureResult(Picture picture) {
  return py::make_tuple(picture.width, picture.height, py::bytes(picture.rgba));
}

// The document behind a sprite.Sprite, checked as the editor checks one.
const Sprite& documentArgument(py::handle obj, std::shared_ptr<Sprite>& keep) {
  // `keep` holds the shared document for the caller, so the returned reference stays valid after
  // the Python object could be dropped.
  keep = spriteFromPython(obj);
  translated([&] {
    // A document that fails validation raises before any rendering or writing starts.
    keep->validate();
    return 0;
  });
  return *keep;
}

// The size, zoom and filtering of the rendering calls (`filter` is "linear"
// or "nearest").
FrameGeometry geometryArgument(const Sprite& sprite, std::optional<int> width, std::optional<int> height,
                               std::optional<double> zoom, const std::string& filter,
                               std::optional<int64_t> animation = std::nullopt) {
  const std::optional<TextureFilter> texels = textureFilterNamed(filter);
  // The filter name is checked before the geometry is chosen, so a bad name raises ValueError
  // without touching the document.
  if (!texels) throw py::value_error("filter must be \"linear\" or \"nearest\", not \"" + filter + "\"");
  FrameGeometry geometry = translated([&] { return chooseGeometry(sprite, width, height, zoom, animation); });
  // chooseGeometry picks size and zoom; the filter is set afterwards, from the checked name.
  geometry.filter = *texels;
  return geometry;
}

// Reading and writing documents: a file that cannot be opened or written is
// an OSError with its errno, a damaged one a ValueError.
template <class Body>
auto documentFileCall(Body&& body) -> decltype(body()) {
  try {
    return translated(body);
  } catch (const RegularFileError& e) {
    // The tuple gives OSError both its errno and its message.
    PyErr_SetObject(PyExc_OSError, py::make_tuple(e.code(), e.what()).ptr());
  } catch (const SpriteFileError& e) {
    PyErr_SetString(PyExc_ValueError, e.what());
  }
  throw py::error_already_set();
}

}  // namespace

void bindQorlImageModule(py::module_& m) {
  m.doc() =
      "Pictures in and out for plugins, through the toolkit's image handlers, and frames\n"
      "rendered exactly as the editor's view draws them. Pixels are RGBA bytes with the\n"
      "bottom row first, as documents store images; animations and frames count from 0.\n"
      "ValueError for bad arguments or pictures, OSError for files that cannot be read or\n"
      "written, RuntimeError when there is no display to render on.";
  // Exported so plugins can use the same default frame delay that `save_gif` uses for `delay_ms`.
  m.attr("FRAME_DURATION_MS") = kFrameDurationMs;

  m.def(
      "load",
      [](py::handle path) {
        // The path is converted first, so a non-path argument raises TypeError, and the same bytes
        // are given to OSError as the filename.
        const std::string file = pathArgument(path);
        return pictureResult(translated([&] { return loadPicture(file); }, &file));
      },
      py::arg("path"),
      "(width, height, rgba) of a picture file in any format the toolkit reads (PNG, BMP,\n"
      "GIF, JPEG, TGA, TIFF, PCX, PNM, ICO); rows bottom first.");
  m.def(
      "load_frames",
      [](py::handle path) {
        const std::string file = pathArgument(path);
        const std::vector<TimedPicture> frames = translated([&] { return loadFrames(file); }, &file);
        py::list out;
        for (const TimedPicture& f : frames)
          out.append(
              py::make_tuple(f.picture.width, f.picture.height, py::bytes(f.picture.rgba), f.durationMs));
        return out;
      },
      py::arg("path"),
      "[(width, height, rgba, duration_ms), ...]: every frame of an animated GIF as a viewer\n"
      "shows it (the whole screen, drawn over what the frame before left), with its delay in\n"
      "milliseconds (a delay of 0 or 1 hundredth plays, as in browsers, for 100 ms); any\n"
      "other picture as one frame of 100 ms.");
  m.def(
      "save",
      [](py::handle path, int width, int height, const py::bytes& rgba) {
        const std::string file = pathArgument(path);
        const Picture picture = pictureArgument(width, height, rgba, file);
        translated(
            [&] {
              savePicture(file, picture);
              return 0;
            },
            &file);
      },
      py::arg("path"), py::arg("width"), py::arg("height"), py::arg("rgba"),
      "Writes a picture, in the format its extension names (.png, .bmp, .jpg, .tif, .gif);\n"
      "the file is replaced only once the new one is complete. PNG and TIFF keep alpha.");
  m.def(
      "save_gif",
      [](py::handle path, const py::iterable& frames, int delayMs) {
        const std::string file = pathArgument(path);
        std::vector<Picture> pictures;
        std::vector<int> durations;
        for (py::handle item : frames) {
          // Frames are numbered from 1 in error messages. Example: a bad third item is reported as
          // "frame 3".
          const std::string what = "frame " + std::to_string(pictures.size() + 1);
          // A 4-tuple carries its own duration; any other item is read as a 3-tuple, and a wrong
          // shape or type fails the cast with a Python error.
          if (py::len(item) == 4) {  // a frame with its own duration, as load_frames gives it
            const auto [w, h, rgba, duration] = item.cast<std::tuple<int, int, py::bytes, int>>();
            pictures.push_back(pictureArgument(w, h, rgba, what));
            durations.push_back(duration);
          } else {
            const auto [w, h, rgba] = item.cast<std::tuple<int, int, py::bytes>>();
            pictures.push_back(pictureArgument(w, h, rgba, what));
            durations.push_back(delayMs);
          }
        }
        translated(
            [&] {
              // All frames are converted and checked before the file is written, so a bad frame
              // raises before any file work.
              saveAnimatedGif(file, pictures, durations);
              return 0;
            },
            &file);
      },
      py::arg("path"), py::arg("frames"), py::arg("delay_ms") = kFrameDurationMs,
      "Writes an animated GIF that loops forever from (width, height, rgba) frames of one\n"
      "size, each shown delay_ms, or (width, height, rgba, duration_ms) frames shown for their\n"
      "own duration (1 to 655350 ms; stored in hundredths of a second, at least 2). Pixels with alpha below "
      "128 are transparent; colours are exact up to 255 in\n"
      "all (or in each frame), and quantised with dithering into one palette beyond that.\n"
      "Each frame stores only the rectangle that changed.");
  m.def(
      "render",
      [](py::handle document, int64_t animation, int64_t frame, int width, int height, double zoom,
         const std::string& filter) {
        std::shared_ptr<Sprite> keep;
        const Sprite& sprite = documentArgument(document, keep);
        // `width` and `height` are always given here, and no animation is passed, so only the
        // filter name can be rejected before rendering.
        const FrameGeometry geometry = geometryArgument(sprite, width, height, zoom, filter);
        return py::bytes(
            translated([&] { return FrameRenderer(sprite, geometry).render(animation, frame); }).rgba);
      },
      py::arg("sprite"), py::arg("animation"), py::arg("frame"), py::arg("width") = 400,
      py::arg("height") = 400, py::arg("zoom") = 10.0, py::arg("filter") = "linear",
      "RGBA bytes (bottom row first) of one frame drawn as the view draws it at that size\n"
      "and zoom, scaled images filtered \"linear\" (blended) or \"nearest\" (square pixels).\n"
      "The document is read only; its own textures are left alone.");
  m.def(
      "fit_frames",
      [](py::handle document, std::optional<int64_t> animation) {
        std::shared_ptr<Sprite> keep;
        const Sprite& sprite = documentArgument(document, keep);
        // With `animation` None, the fit covers the frames of every animation.
        const FrameGeometry g = translated([&] { return fitFrames(sprite, animation); });
        return py::make_tuple(g.width, g.height, g.zoom);
      },
      py::arg("sprite"), py::arg("animation") = py::none(),
      "(width, height, zoom): the smallest even square holding every frame (of one\n"
      "animation, or of all) around the origin, at one sprite pixel per picture pixel.");
  m.def(
      "import_pictures",
      [](const std::vector<py::object>& paths) {
        std::vector<std::string> files;
        // Every path is converted before any file is read, so one bad argument raises TypeError
        // before any work; no filename is passed to OSError because several files are involved.
        for (const py::object& p : paths) files.push_back(pathArgument(p));
        return spriteToPython(std::make_shared<Sprite>(translated([&] { return importPictures(files); })));
      },
      py::arg("paths"),
      "A new document with one RGBA image per picture file (per frame of an animated GIF,\n"
      "as load_frames reads them) and one animation with a frame per image, each showing\n"
      "its image centred on the origin for the picture's duration.");
  m.def(
      "import_sheet",
      [](py::handle path, int columns, int rows) {
        const std::string file = pathArgument(path);
        return spriteToPython(
            std::make_shared<Sprite>(translated([&] { return importSheet(file, columns, rows); }, &file)));
      },
      py::arg("path"), py::arg("columns"), py::arg("rows"),
      "A new document from a sheet cut into columns x rows equal cells: one image and one\n"
      "frame per cell that is not fully transparent, in reading order.");
  m.def(
      "export_frames",
      [](py::handle document, py::handle folder, const std::string& name, std::optional<int> width,
         std::optional<int> height, std::optional<double> zoom, const std::string& filter) {
        std::shared_ptr<Sprite> keep;
        const Sprite& sprite = documentArgument(document, keep);
        const std::string dir = pathArgument(folder);
        // The folder is converted before the geometry, so a bad path raises TypeError before the
        // filter or size is checked.
        const FrameGeometry geometry = geometryArgument(sprite, width, height, zoom, filter);
        return translated([&] { return exportFrames(sprite, dir, name, geometry); });
      },
      py::arg("sprite"), py::arg("folder"), py::arg("name"), py::arg("width") = py::none(),
      py::arg("height") = py::none(), py::arg("zoom") = py::none(), py::arg("filter") = "linear",
      "Renders every frame of every animation to FOLDER/NAME_aA_fF.png (A, F from 1) and\n"
      "returns the paths. Size and zoom default to fit_frames(sprite); filter as render().");
  m.def(
      "export_sheet",
      [](py::handle document, py::handle sheetPath, py::handle atlasPath, int columns,
         std::optional<int> width, std::optional<int> height, std::optional<double> zoom,
         const std::string& pack, int padding, int extrude, bool powerOfTwo, int maxSize,
         const std::string& format, const std::string& filter) {
        std::shared_ptr<Sprite> keep;
        const Sprite& sprite = documentArgument(document, keep);
        const std::string sheet = pathArgument(sheetPath), atlas = pathArgument(atlasPath);
        const FrameGeometry geometry = geometryArgument(sprite, width, height, zoom, filter);
        SheetOptions options;
        // Both names are checked here, so anything other than "grid" below means MaxRects, and
        // anything other than "hash" means Array.
        if (pack != "maxrects" && pack != "grid")
          throw py::value_error("pack must be \"maxrects\" or \"grid\", not \"" + pack + "\"");
        if (format != "hash" && format != "array")
          throw py::value_error("format must be \"hash\" or \"array\", not \"" + format + "\"");
        options.packing = pack == "grid" ? SheetPacking::Grid : SheetPacking::MaxRects;
        options.columns = columns;
        options.padding = padding;
        options.extrude = extrude;
        options.powerOfTwo = powerOfTwo;
        options.maxSize = maxSize;
        options.format = format == "hash" ? AtlasFormat::Hash : AtlasFormat::Array;
        const SheetSummary summary =
            translated([&] { return exportSheet(sprite, sheet, atlas, geometry, options); });
        return py::make_tuple(summary.width, summary.height);
      },
      py::arg("sprite"), py::arg("sheet_path"), py::arg("atlas_path"), py::arg("columns") = 0,
      py::arg("width") = py::none(), py::arg("height") = py::none(), py::arg("zoom") = py::none(),
      py::kw_only(), py::arg("pack") = "maxrects", py::arg("padding") = 1, py::arg("extrude") = 0,
      py::arg("power_of_two") = false, py::arg("max_size") = kMaxPictureSide, py::arg("format") = "hash",
      py::arg("filter") = "linear",
      "Renders every frame onto one PNG sheet and writes its JSON atlas (format \"hash\" or\n"
      "\"array\"); returns the sheet's (width, height). pack=\"maxrects\" (the default) trims\n"
      "each frame to its visible pixels, stores identical frames once and packs them,\n"
      "padding pixels apart, edges repeated extrude pixels outward, sides powers of two\n"
      "when asked; pack=\"grid\" puts whole frames in equal cells (columns 0 = about\n"
      "square); filter as render(). ValueError when the frames do not fit max_size x max_size.");
  m.def(
      "export_gif",
      [](py::handle document, int64_t animation, py::handle path, std::optional<int> delayMs,
         std::optional<int> width, std::optional<int> height, std::optional<double> zoom,
         const std::string& filter) {
        std::shared_ptr<Sprite> keep;
        const Sprite& sprite = documentArgument(document, keep);
        const std::string file = pathArgument(path);
        // The animation is passed so that the default size and zoom fit that animation's frames
        // only.
        const FrameGeometry geometry = geometryArgument(sprite, width, height, zoom, filter, animation);
        translated(
            [&] {
              exportGif(sprite, animation, file, geometry, delayMs);
              return 0;
            },
            &file);
      },
      py::arg("sprite"), py::arg("animation"), py::arg("path"), py::arg("delay_ms") = py::none(),
      py::arg("width") = py::none(), py::arg("height") = py::none(), py::arg("zoom") = py::none(),
      py::arg("filter") = "linear",
      "Renders one animation to a looping GIF, each frame shown for its own duration (its\n"
      "\"duration\", 100 ms without one), or every frame delay_ms when that is given. Size and\n"
      "zoom default to fit_frames(sprite, animation); filter as render().");
  m.def(
      "load_document",
      [](py::handle path) {
        const std::string file = pathArgument(path);
        // documentFileCall routes the reader's failures through `translated`, and catches file and
        // format errors around it.
        return spriteToPython(
            std::make_shared<Sprite>(documentFileCall([&] { return readSpriteFile(file); })));
      },
      py::arg("path"),
      "A new sprite.Sprite read from a .sprite file (the editor's own reader: ValueError\n"
      "naming the byte offset for a damaged file, OSError for one that cannot be opened).");
  m.def(
      "save_document",
      [](py::handle document, py::handle path) {
        std::shared_ptr<Sprite> keep;
        const Sprite& sprite = documentArgument(document, keep);
        const std::string file = pathArgument(path);
        // The document was checked above: what fails now is the file system.
        try {
          // Called directly rather than through `translated`, so a SpriteFileError becomes an
          // OSError below; other exceptions leave unchanged.
          writeSpriteFile(sprite, file);
        } catch (const SpriteFileError& e) {
          PyErr_SetString(PyExc_OSError, e.what());
          throw py::error_already_set();
        }
      },
      py::arg("sprite"), py::arg("path"),
      "Writes the document as a .sprite file: a temporary file beside it, synced and renamed\n"
      "over it, so a failed save leaves the old file as it was (OSError). ValueError for a\n"
      "document the editor would refuse.");
  // One lambda body serves both functions; `webp`, captured by value, chooses the name, the
  // encoder, the docstring and whether `quality` is allowed.
  for (const bool webp : {true, false}) {
    m.def(
        webp ? "export_webp" : "export_apng",
        [webp](py::handle document, int64_t animation, py::handle path, std::optional<int> width,
               std::optional<int> height, std::optional<double> zoom, std::optional<double> scale,
               std::optional<std::string> filter, std::optional<float> quality) {
          std::shared_ptr<Sprite> keep;
          const Sprite& sprite = documentArgument(document, keep);
          const std::string file = pathArgument(path);
          // `scale` replaces width, height and zoom together, so mixing them raises ValueError
          // before any rendering.
          if (scale && (width || height || zoom))
            throw py::value_error("scale sets the size and zoom: leave out width, height and zoom");
          if (!webp && quality) throw py::value_error("an APNG is lossless: it takes no quality");
          FrameGeometry geometry =
              scale ? translated([&] { return scaledFrames(sprite, *scale, animation); })
                    : geometryArgument(sprite, width, height, zoom, filter.value_or("linear"), animation);
          // An explicit filter always wins, including over the one scaledFrames picked.
          if (filter) {
            const std::optional<TextureFilter> texels = textureFilterNamed(*filter);
            if (!texels)
              throw py::value_error("filter must be \"linear\" or \"nearest\", not \"" + *filter + "\"");
            geometry.filter = *texels;
          }
          // No filename is passed here, so OSError from the encoders carries no filename.
          translated([&] {
            if (webp)
              exportWebp(sprite, animation, file, geometry, WebpOptions{quality});
            else
              exportApng(sprite, animation, file, geometry);
            return 0;
          });
        },
        py::arg("sprite"), py::arg("animation"), py::arg("path"), py::arg("width") = py::none(),
        py::arg("height") = py::none(), py::arg("zoom") = py::none(), py::kw_only(),
        py::arg("scale") = py::none(), py::arg("filter") = py::none(), py::arg("quality") = py::none(),
        webp ? "Renders one animation to a looping animated WebP with full alpha, each frame shown for its\n"
               "own duration: lossless (every pixel exact) unless quality (0 to 100) asks for lossy.\n"
               "Size and zoom as export_gif, or scale=S: S times actual size (whole numbers keep pixels\n"
               "square unless filter says otherwise)."
             : "Renders one animation to a looping animated PNG (APNG) with full alpha, each frame shown\n"
               "for its own duration. Size, zoom, scale and filter as export_webp.");
  }
}

}  // namespace qorl::python
