// Python views of the document's lists and dictionaries. A view holds the
// shared node it shows, so it stays valid (and live) for as long as Python
// keeps it, even after the sprite it came from is gone or replaced.
//
// Storing into a view always stores a checked copy of the value: a document
// never contains a Python object, one of its records is never reachable from
// two places, and no list can be made to contain itself.
#pragma once

#include <pybind11/pybind11.h>

#include "model/value.h"
#include "python/record_roles.h"

namespace qorl::python {

// `level` counts containers from the sprite's attribute dictionary (level 1)
// down to this one; it bounds how deep a value stored here may be.
struct ListView {
  ListPtr list;
  Role role = Role::Plain;
  int level = 0;
};

struct DictView {
  DictPtr dict;
  Role role = Role::Plain;
  int level = 0;
};

void bindListView(pybind11::module_& m);
void bindDictView(pybind11::module_& m);

}  // namespace qorl::python
