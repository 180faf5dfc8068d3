// The Python module `sprite`: the document as plugins and scripts see it.
// The editor ships it as an extension file beside the executable
// (sprite_extension.cpp); programs that embed the interpreter may build it in
// instead (sprite_embedded.cpp). Either way its code lives once in the
// process, in the shared library libqorl_python.so that every extension
// links.
//
//   s = sprite.Sprite()              # an empty sprite, no attributes at all
//   s.animations = [[frame, ...]]    # plain lists, dicts, tuples and bytes
//   s.animations[0][0]["subframes"][0]["x"] = 5   # changes the C++ record
//
// Attributes read back as live views (sprite.ListView, sprite.DictView) of
// the C++ document; storing always copies the value in after checking it.
// The module also offers IMAGE_RGBA, IMAGE_INDEX, the record operations of
// Sprite and the exception SpriteError (a ValueError).
//
// The helpers below are for C++ code that hands sprites across the
// boundary (the main window, the plugin host). Call them with the
// interpreter lock held; they import `sprite` when needed. They are exported
// by name (QORL_PYTHON_API) since their pybind11 types would otherwise keep
// them inside libqorl_python.so.
#pragma once

#include <pybind11/pybind11.h>

#include <memory>

#include "model/sprite.h"

// Exported from libqorl_python.so for the editor's extensions.
#define QORL_PYTHON_API __attribute__((visibility("default")))

namespace qorl::python {

// Fills the module object `m` with the module's contents.
QORL_PYTHON_API void bindSpriteModule(pybind11::module_& m);

// The C++ document behind a Python `sprite.Sprite`. Throws
// pybind11::type_error naming the type for any other object (None too).
QORL_PYTHON_API std::shared_ptr<Sprite> spriteFromPython(pybind11::handle obj);

// The Python `sprite.Sprite` for `sprite`: the same document, not a copy.
// While that Python object is alive, the same C++ sprite gives it back.
QORL_PYTHON_API pybind11::object spriteToPython(std::shared_ptr<Sprite> sprite);

// A document value as Python sees it (lists and dicts as live views) and a
// Python object as a checked, fresh document value.
QORL_PYTHON_API pybind11::object valueToPython(const Value& value);
QORL_PYTHON_API Value valueFromPython(pybind11::handle obj);

}  // namespace qorl::python
