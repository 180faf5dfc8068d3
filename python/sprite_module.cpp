/*
 * Builds the Python class sprite.Sprite over a shared C++ Sprite whose attributes live in the
 * document. Attribute access is routed through __getattr__, __setattr__ and __delattr__. Reads
 * become toPython views carrying the role attributeRole gives, and stores pass through fromPython,
 * which checks and builds a fresh value before setAttr. Record operations first validate the
 * animation and frame indexes through animationsOf and framesOf, so the C++ add calls receive only
 * valid positions. Drawing calls demand a current GL context. The exported helpers import the
 * module first so the class is registered before any cast.
 */
#include "python/sprite_module.h"

#include <pybind11/pybind11.h>

#include <string>
#include <utility>

#include "model/inbetweens.h"
#include "python/document_views.h"
#include "python/python_errors.h"
#include "python/value_conversion.h"
#include "render/drawing.h"

namespace py = pybind11;

namespace qorl::python {
namespace {

using SpritePtr = std::shared_ptr<Sprite>;

// Rejects a non-str name with a TypeError worded like Python's own, before the cast to std::string
// is attempted.
std::string attributeName(py::handle name) {
  if (!PyUnicode_Check(name.ptr())) {
    throw py::type_error(std::string("attribute name must be a string, not '") +
                         Py_TYPE(name.ptr())->tp_name + "'");
  }
  return name.cast<std::string>();
}

[[noreturn]] void noAttribute(const std::string& name) {
  throw py::attribute_error("'Sprite' object has no attribute '" + name + "'");
}

// Names the class itself defines (methods, dunders) cannot become document
// attributes: they would be stored but never read back.
void checkSettable(py::handle self, const std::string& name) {
  if (py::hasattr(py::type::handle_of(self), name.c_str())) {
    throw py::attribute_error("'" + name +
                              "' belongs to the Sprite class and cannot be a document attribute");
  }
}

py::object getAttribute(const SpritePtr& self, py::handle pyName) {
  const std::string name = attributeName(pyName);
  const Value* found = std::as_const(*self).attributes().find(name);
  if (!found) noAttribute(name);
  // Conversion works from its own copy of the found value, so it does not rely on the pointer into
  // the attribute map.
  const Value value = *found;
  // attributeRole makes "animations" come back as a role-aware view, so later stores through that
  // view are checked; every other attribute is Plain.
  return toPython(value, attributeRole(name), kAttributeLevel);
}

void setAttribute(py::handle selfObj, py::handle pyName, py::handle value) {
  const std::string name = attributeName(pyName);
  // The name is checked before the value is converted, so a forbidden name costs no conversion.
  checkSettable(selfObj, name);
  const SpritePtr self = selfObj.cast<SpritePtr>();
  StorePath path{name.c_str()};
  // If conversion throws, setAttr never runs and the sprite keeps its old value.
  Value stored = fromPython(value, attributeRole(name), kAttributeLevel, path);
  self->setAttr(name, std::move(stored));
}

void delAttribute(const SpritePtr& self, py::handle pyName) {
  const std::string name = attributeName(pyName);
  // Attribute keys are stored as bytes. erase returns false when the key is absent, which raises
  // the usual AttributeError.
  if (!self->attributes().erase(Value::bytes(name))) noAttribute(name);
}

// The animation and frame lists the record operations work on, checked as
// Python would fail on them: a missing attribute, a wrong type, an index
// outside the list. The C++ operations then cannot fail half-way.
List& animationsOf(const SpritePtr& self) {
  const Value* animations = self->attributes().find(std::string("animations"));
  if (!animations) noAttribute("animations");
  if (!animations->isList())
    throw py::type_error(std::string("'animations' must be a list, not ") + animations->typeName());
  return animations->asList();
}

List& framesOf(const SpritePtr& self, int64_t nanim) {
  List& animations = animationsOf(self);
  // Negative indexes are rejected rather than counted from the end. The cast comes only after the
  // sign test. For example, nanim 2 with two animations raises IndexError.
  if (nanim < 0 || static_cast<uint64_t>(nanim) >= animations.size())
    throw py::index_error("animation index " + std::to_string(nanim) + " out of range");
  Value& animation = animations[static_cast<size_t>(nanim)];
  if (!animation.isList())
    throw py::type_error("animation " + std::to_string(nanim) + " must be a list, not " +
                         animation.typeName());
  return animation.asList();
}

// Wraps a fresh record in a view carrying its role, so later stores through the returned view obey
// the record rules.
py::object recordView(Value record, Role role, int level) { return toPython(record, role, level); }

// A shallow copy stores each attribute Value as it stands. A deep copy rebuilds every list, tuple
// and dict through copyChecked with Role::Plain, so only the nesting limit is checked.
SpritePtr copySprite(const SpritePtr& self, bool deep) {
  auto copy = std::make_shared<Sprite>();
  for (const auto& [key, value] : std::as_const(*self).attributes().entries()) {
    if (deep) {
      StorePath path{};
      copy->attributes().set(key, copyChecked(value, Role::Plain, kAttributeLevel, path));
    } else {
      copy->attributes().set(key, value);
    }
  }
  return copy;
}

// The drawing functions need the caller's GL context (the editor's view);
// without one they would make no textures and draw nothing, silently.
void requireContext(const char* operation) {
  if (!qorl::hasCurrentContext())
    throw std::runtime_error(std::string(operation) + " needs a current OpenGL context");
}

// Container levels of fresh records, where they sit in a sprite.
constexpr int kAnimationLevel = kAttributeLevel + 1;
constexpr int kFrameLevel = kAnimationLevel + 1;
// A subframe lies two levels under its frame: the frame dict holds the "subframes" list, which
// holds the subframe dict. With kAttributeLevel L, this gives animation L+1, frame L+2 and
// subframe L+4.
constexpr int kSubframeLevel = kFrameLevel + 2;

}  // namespace

std::shared_ptr<Sprite> spriteFromPython(py::handle obj) {
  // Importing the module registers the Sprite class, which the isinstance test and the cast both
  // need.
  py::module_::import("sprite");
  if (!py::isinstance<Sprite>(obj)) {
    throw py::type_error(std::string("expected a sprite.Sprite, not ") + Py_TYPE(obj.ptr())->tp_name);
  }
  return obj.cast<SpritePtr>();
}

py::object spriteToPython(std::shared_ptr<Sprite> sprite) {
  py::module_::import("sprite");
  return py::cast(std::move(sprite));
}

py::object valueToPython(const Value& value) {
  py::module_::import("sprite");
  return toPython(value, Role::Plain, kAttributeLevel);
}

Value valueFromPython(py::handle obj) {
  py::module_::import("sprite");
  StorePath path{"value"};
  return fromPython(obj, Role::Plain, kAttributeLevel, path);
}

// The collections.abc registration at the end looks up ListView and DictView on m, so it has to
// run after bindListView and bindDictView.
void bindSpriteModule(py::module_& m) {
  m.doc() =
      "The editor's sprite document. Sprite() is empty; fill it with lists, dicts,\n"
      "tuples and bytes. Attributes read back as live views of the document.";
  m.attr("IMAGE_RGBA") = qorl::IMAGE_RGBA;
  m.attr("IMAGE_INDEX") = qorl::IMAGE_INDEX;
  registerSpriteError(m);

  bindListView(m);
  bindDictView(m);

  py::class_<qorl::Sprite, SpritePtr>(m, "Sprite",
                                      "A sprite document: images, palette and animations as attributes.")
      .def(py::init([] { return std::make_shared<qorl::Sprite>(); }))
      .def("__getattr__", &getAttribute)
      .def("__setattr__", &setAttribute)
      .def("__delattr__", &delAttribute)
      .def("__dir__",
           [](py::handle self) {
             // Starts from object.__dir__ for the class and instance names, then adds the
             // document's attribute names. Only bytes keys can be attribute names. keyToPython
             // gives str when the bytes decode as UTF-8.
             py::list names = py::module_::import("builtins").attr("object").attr("__dir__")(self);
             for (const auto& entry : self.cast<SpritePtr>()->attributes().entries())
               if (entry.first.isBytes()) names.append(keyToPython(entry.first));
             return names;
           })
      .def("__repr__",
           [](const SpritePtr& self) {
             return "<sprite.Sprite with " + std::to_string(self->attributes().size()) + " attributes>";
           })
      .def("__copy__", [](const SpritePtr& self) { return copySprite(self, false); })
      .def("__deepcopy__", [](const SpritePtr& self, py::handle /*memo*/) { return copySprite(self, true); })
      .def(
          "getNFrames", [](const SpritePtr& self, int64_t nanim) { return framesOf(self, nanim).size(); },
          py::arg("nanim"), "The number of frames of animation nanim (0-based).")
      .def_static(
          "_getEmptySubframe",
          [] { return recordView(qorl::Sprite::_getEmptySubframe(), Role::Subframe, kSubframeLevel); },
          "A new subframe record with the default values.")
      .def_static(
          "_getEmptyFrame",
          [] { return recordView(qorl::Sprite::_getEmptyFrame(), Role::Frame, kFrameLevel); },
          "A new frame record holding one default subframe.")
      .def_static(
          "_getEmptyAnim",
          [] { return recordView(qorl::Sprite::_getEmptyAnim(), Role::Animation, kAnimationLevel); },
          "A new animation of one new frame.")
      .def(
          "addSubframe",
          [](const SpritePtr& self, int64_t nanim, int64_t nframe) {
            // The frame index is checked the same way framesOf checks the animation index, before
            // the C++ operation runs.
            qorl::List& frames = framesOf(self, nanim);
            if (nframe < 0 || static_cast<uint64_t>(nframe) >= frames.size())
              throw py::index_error("frame index " + std::to_string(nframe) + " out of range");
            self->addSubframe(nanim, nframe);
          },
          py::arg("nanim"), py::arg("nframe"),
          "Appends a default subframe to frame nframe of animation nanim.")
      .def(
          "addFrame",
          [](const SpritePtr& self, int64_t nanim) {
            // Called only for its checks; the returned list is unused.
            framesOf(self, nanim);
            self->addFrame(nanim);
          },
          py::arg("nanim"), "Appends a new frame to animation nanim.")
      .def(
          "addAnim",
          [](const SpritePtr& self) {
            // Raises the same errors as a read would when animations is missing or is not a list.
            animationsOf(self);
            self->addAnim();
          },
          "Appends a new animation of one frame.")
      .def(
          "initDrawing",
          [](const SpritePtr& self) {
            requireContext("initDrawing");
            qorl::initDrawing(*self);
          },
          "Turns each image into an OpenGL texture of the current context and sets textures and texsize.")
      .def(
          "draw",
          [](const SpritePtr& self, int64_t nanim, int64_t nframe) {
            requireContext("draw");
            qorl::draw(*self, nanim, nframe);
          },
          py::arg("nanim"), py::arg("nframe"),
          "Draws frame nframe of animation nanim (0-based) with the current context's transform.");
  m.def(
      "_bestsize",
      [](int64_t dim) {
        // The size depends on the largest texture size, so a current context is required here too.
        requireContext("_bestsize");
        return qorl::_bestsize(dim);
      },
      py::arg("dim"),
      "The texture size for an image side: the smallest power of two not below min(dim, the largest "
      "texture size).");

  m.def(
      "inbetweens",
      [](py::handle first, py::handle second, int count, const std::string& easing) {
        // The easing name is resolved before either key frame is converted.
        const qorl::Easing curve = qorl::easingNamed(easing);
        // Role::Frame checks each key frame's fields and required keys and yields a fresh copy, so
        // the inbetweening never reads a live view.
        const Value a = fromPython(first, Role::Frame, kFrameLevel, StorePath{"first"});
        const Value b = fromPython(second, Role::Frame, kFrameLevel, StorePath{"second"});
        py::list frames;
        for (Value& frame : qorl::inbetweenFrames(a, b, count, curve))
          frames.append(recordView(std::move(frame), Role::Frame, kFrameLevel));
        return frames;
      },
      py::arg("first"), py::arg("second"), py::arg("count"), py::arg("easing") = "linear",
      "The count (1 to 100) new frame records between key frames first and second, their subframes\n"
      "moved along the easing: \"linear\", \"ease in\", \"ease out\" or \"ease in-out\".");

  // Let isinstance(view, collections.abc.MutableSequence) and friends hold.
  try {
    py::module_ abc = py::module_::import("collections.abc");
    abc.attr("MutableSequence").attr("register")(m.attr("ListView"));
    abc.attr("MutableMapping").attr("register")(m.attr("DictView"));
  } catch (const py::error_already_set&) {
    // Only a nicety: the views work without the registration.
  }
}

}  // namespace qorl::python
