// The built-in Python module `sprite`: the document as plugins and scripts
// see it.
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
// interpreter lock held; they import `sprite` when needed.
#pragma once

#include <pybind11/pybind11.h>

#include <memory>

#include "sprite/sprite.h"

namespace qorl::python {

// The C++ document behind a Python `sprite.Sprite`. Throws
// pybind11::type_error naming the type for any other object (None too).
std::shared_ptr<Sprite> spriteFromPython(pybind11::handle obj);

// The Python `sprite.Sprite` for `sprite`: the same document, not a copy.
// While that Python object is alive, the same C++ sprite gives it back.
pybind11::object spriteToPython(std::shared_ptr<Sprite> sprite);

// A document value as Python sees it (lists and dicts as live views) and a
// Python object as a checked, fresh document value.
pybind11::object valueToPython(const Value& value);
Value valueFromPython(pybind11::handle obj);

}  // namespace qorl::python
