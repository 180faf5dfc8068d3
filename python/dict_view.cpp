// `sprite.DictView`: a document dictionary as a Python mapping.
//
// Frame and subframe records keep their shape: their known keys cannot be
// deleted, a known numeric field takes only an int or a float, and a key
// the record does not have cannot be added (a misspelt field name is an
// error, not a new entry). Keys a record brought along from a file may be
// changed and deleted like any plain entry.
#include <pybind11/pybind11.h>

#include <string>
#include <utility>
#include <vector>

#include "model/change_count.h"
#include "python/document_views.h"
#include "python/value_conversion.h"

namespace py = pybind11;

namespace qorl::python {
namespace {

// Py_NotImplemented is a borrowed singleton; returning it from __eq__ lets Python try the other
// operand's comparison.
py::object notImplemented() { return py::reinterpret_borrow<py::object>(Py_NotImplemented); }

// Raises KeyError with the caller's own key object, as dict does, rather than a converted copy.
[[noreturn]] void missingKey(py::handle key) {
  PyErr_SetObject(PyExc_KeyError, key.ptr());
  throw py::error_already_set();
}

// The required keys of a record role joined with commas, for error messages; with no required keys
// it is empty.
std::string keyList(Role record) {
  size_t count = 0;
  const char* const* keys = requiredKeys(record, &count);
  std::string out;
  for (size_t i = 0; i < count; ++i) out += std::string(i ? ", " : "") + keys[i];
  return out;
}

// The checked value to store under `key` (not stored yet).
Value storedValue(const DictView& self, const Value& key, py::handle value) {
  StorePath path{nullptr, nullptr, -1, &key};
  // Plain dictionaries accept any key; only the value is checked, against the role the key gives
  // it, one level deeper.
  if (!isRecordRole(self.role)) return fromPython(value, fieldRole(self.role, key), self.level + 1, path);
  if (!key.isBytes()) {
    throw py::type_error(std::string("keys of ") + roleName(self.role) + " are str, not " + key.typeName());
  }
  const std::string& name = key.asBytes();
  const FieldRule rule = recordFieldRule(self.role, name);
  // An unknown key may be replaced when the record already has it, as one brought from a file, but
  // never added; a key whose rule is not Extra goes on to the field check.
  if (rule == FieldRule::Extra && !self.dict->find(key)) {
    throw py::key_error("'" + name + "' is not a key of " + roleName(self.role) + " (its keys are " +
                        keyList(self.role) + ")");
  }
  // A number field names itself in the message; deeper values say where.
  const StorePath whole{};
  return fieldFromPython(value, self.role, name, self.level + 1,
                         rule == FieldRule::Number || rule == FieldRule::Duration ? whole : path);
}

void checkDeletable(const DictView& self, const Value& key) {
  // Plain dictionaries, and record keys that are not text, may always be deleted.
  if (!isRecordRole(self.role) || !key.isBytes()) return;
  const FieldRule rule = recordFieldRule(self.role, key.asBytes());
  // A frame without "duration" lasts 100 ms: that key may go.
  if (rule != FieldRule::Extra && rule != FieldRule::Duration) {
    throw py::type_error("cannot delete '" + key.asBytes() + "': " + roleName(self.role) + " always keeps " +
                         keyList(self.role));
  }
}

// Values are converted with the role the key gives them, one level below this view.
py::object valueToPython(const DictView& self, const Value& key, const Value& value) {
  return toPython(value, fieldRole(self.role, key), self.level + 1);
}

py::object getItem(const DictView& self, py::handle pyKey) {
  const Value key = keyFromPython(pyKey);
  const Value* found = self.dict->find(key);
  if (!found) missingKey(pyKey);
  const Value value = *found;
  return valueToPython(self, key, value);
}

void setItem(DictView& self, py::handle pyKey, py::handle value) {
  // noteChange runs before the checks, so it is called even when the store is then refused.
  noteChange();
  Value key = keyFromPython(pyKey);
  // The value is fully checked before set, so a refused value leaves the entry as it was.
  Value stored = storedValue(self, key, value);
  self.dict->set(std::move(key), std::move(stored));
}

void delItem(DictView& self, py::handle pyKey) {
  noteChange();
  const Value key = keyFromPython(pyKey);
  // A missing key raises KeyError before the deletability check, so deleting an absent required
  // field is a KeyError, not a TypeError.
  if (!self.dict->find(key)) missingKey(pyKey);
  checkDeletable(self, key);
  self.dict->erase(key);
}

Dict::Entries entries(const DictView& self) { return self.dict->entries(); }

py::list keys(const DictView& self) {
  const auto all = entries(self);
  py::list out(all.size());
  for (size_t i = 0; i < all.size(); ++i) out[i] = keyToPython(all[i].first);
  return out;
}

// Pairs from a mapping (anything with keys()) or an iterable of pairs.
std::vector<std::pair<py::object, py::object>> pairsOf(py::handle source) {
  std::vector<std::pair<py::object, py::object>> pairs;
  // Anything with keys() is read as a mapping, as dict.update does; otherwise each item must be a
  // 2-element sequence, e.g. [("x", 1)].
  if (py::hasattr(source, "keys")) {
    for (py::handle key : source.attr("keys")())
      pairs.emplace_back(py::reinterpret_borrow<py::object>(key), source[key]);
    return pairs;
  }
  for (py::handle item : py::iter(source)) {
    py::sequence pair = py::reinterpret_borrow<py::sequence>(item);
    if (!PySequence_Check(item.ptr()) || py::len(pair) != 2)
      throw py::value_error("dictionary update sequence element has the wrong length; 2 is required");
    pairs.emplace_back(pair[0], pair[1]);
  }
  return pairs;
}

py::object equals(const DictView& self, py::handle other) {
  const bool isView = py::isinstance<DictView>(other);
  if (!isView && !PyDict_Check(other.ptr())) return notImplemented();
  // Two views of one dictionary are equal without comparing entries.
  if (isView && other.cast<DictView&>().dict == self.dict) return py::bool_(true);
  // Sizes must match first; then each of this view's keys must be in other.keys() with an equal
  // converted value.
  if (py::len(other) != self.dict->size()) return py::bool_(false);
  for (const auto& [key, value] : entries(self)) {
    py::object pyKey = keyToPython(key);
    if (!PySequence_Contains(py::reinterpret_borrow<py::object>(other).attr("keys")().ptr(), pyKey.ptr()))
      return py::bool_(false);
    // A comparison that raises returns -1, which is passed on as the Python error.
    const int same = PyObject_RichCompareBool(valueToPython(self, key, value).ptr(),
                                              py::object(other[pyKey]).ptr(), Py_EQ);
    if (same < 0) throw py::error_already_set();
    if (!same) return py::bool_(false);
  }
  // The size is compared again after the loop, in case comparing values changed the other mapping.
  return py::bool_(py::len(other) == self.dict->size());
}

// A plain dict copy of the entries, used only for repr.
py::dict snapshot(const DictView& self) {
  py::dict out;
  for (const auto& [key, value] : entries(self)) out[keyToPython(key)] = valueToPython(self, key, value);
  return out;
}

DictView shallowCopy(const DictView& self) {
  // The copy holds a new Dict made from this one, so storing into it leaves the document's
  // dictionary unchanged; role and level are kept, so the same rules apply.
  return DictView{makeRef<Dict>(*self.dict), self.role, self.level};
}

}  // namespace

void bindDictView(py::module_& m) {
  py::class_<DictView>(m, "DictView",
                       "A live dictionary of the sprite document (a frame or subframe record, or\n"
                       "plain data). Changes go straight into the document; stored values are\n"
                       "checked and copied in.")
      .def("__len__", [](const DictView& self) { return self.dict->size(); })
      .def("__getitem__", &getItem)
      .def("__setitem__", &setItem)
      .def("__delitem__", &delItem)
      .def("__contains__", [](const DictView& self,
                              py::handle key) { return self.dict->find(keyFromPython(key)) != nullptr; })
      .def("__iter__", [](const DictView& self) { return py::iter(keys(self)); })
      .def("__eq__", &equals)
      .def("__ne__",
           [](const DictView& self, py::handle other) -> py::object {
             py::object eq = equals(self, other);
             // NotImplemented is passed through unnegated so Python can fall back to the other
             // operand.
             if (eq.is(notImplemented())) return eq;
             return py::bool_(!eq.cast<bool>());
           })
      .def("__repr__", [](const DictView& self) { return py::repr(snapshot(self)); })
      .def("keys", &keys)
      .def("values",
           [](const DictView& self) {
             // Returns a list built now, so later changes to the dictionary are not reflected in
             // it.
             py::list out;
             for (const auto& [key, value] : entries(self)) out.append(valueToPython(self, key, value));
             return out;
           })
      .def("items",
           [](const DictView& self) {
             py::list out;
             for (const auto& [key, value] : entries(self))
               out.append(py::make_tuple(keyToPython(key), valueToPython(self, key, value)));
             return out;
           })
      .def(
          "get",
          [](const DictView& self, py::handle pyKey, py::object fallback) -> py::object {
            const Value key = keyFromPython(pyKey);
            const Value* found = self.dict->find(key);
            if (!found) return fallback;
            const Value value = *found;
            return valueToPython(self, key, value);
          },
          py::arg("key"), py::arg("default") = py::none())
      .def(
          "setdefault",
          [](DictView& self, py::handle pyKey, py::handle fallback) -> py::object {
            // setItem is used only for an absent key so the default passes the same checks;
            // getItem then returns the value as stored, not the default object itself.
            noteChange();
            const Value key = keyFromPython(pyKey);
            if (!self.dict->find(key)) setItem(self, pyKey, fallback);
            return getItem(self, pyKey);
          },
          py::arg("key"), py::arg("default") = py::none())
      .def("pop",
           [](DictView& self, py::handle pyKey, py::args fallback) -> py::object {
             noteChange();
             // fallback holds the optional default: at most one, as dict.pop allows.
             if (fallback.size() > 1) throw py::type_error("pop expected at most 2 arguments");
             const Value key = keyFromPython(pyKey);
             const Value* found = self.dict->find(key);
             if (!found) {
               if (fallback.size() == 1) return fallback[0];
               missingKey(pyKey);
             }
             // A present but required key raises TypeError and stays; an absent key with a default
             // returns it without any check.
             checkDeletable(self, key);
             const Value value = *found;
             self.dict->erase(key);
             return valueToPython(self, key, value);
           })
      .def("update",
           [](DictView& self, py::args args, py::kwargs kwargs) {
             noteChange();
             if (args.size() > 1) throw py::type_error("update expected at most 1 positional argument");
             auto pairs =
                 args.size() == 1 ? pairsOf(args[0]) : std::vector<std::pair<py::object, py::object>>{};
             // Keyword arguments come after the positional source, so update({"a": 1}, a=2) stores
             // 2.
             for (auto item : kwargs)
               pairs.emplace_back(py::reinterpret_borrow<py::object>(item.first),
                                  py::reinterpret_borrow<py::object>(item.second));
             // Check everything first, so a refused entry leaves the record unchanged.
             std::vector<std::pair<Value, Value>> stored;
             for (const auto& [pyKey, value] : pairs) {
               Value key = keyFromPython(pyKey);
               Value checked = storedValue(self, key, value);
               stored.emplace_back(std::move(key), std::move(checked));
             }
             for (auto& [key, value] : stored) self.dict->set(std::move(key), std::move(value));
           })
      .def("clear",
           [](DictView& self) {
             noteChange();
             // Every key is checked before anything is removed, so a record with a required key is
             // left whole and the call raises TypeError.
             for (const auto& entry : entries(self)) checkDeletable(self, entry.first);
             self.dict->entries().clear();
           })
      .def("copy", &shallowCopy)
      .def("__copy__", &shallowCopy)
      .def("__deepcopy__", [](const DictView& self, py::handle /*memo*/) {
        StorePath path{};
        // The whole value is copied through copyChecked with an empty StorePath, under this view's
        // role and level; the memo is not used.
        return DictView{copyChecked(Value(self.dict), self.role, self.level, path).dictPtr(), self.role,
                        self.level};
      });
  // Setting __hash__ to None makes views unhashable, like dict, since they are mutable and define
  // __eq__.
  m.attr("DictView").attr("__hash__") = py::none();
}

}  // namespace qorl::python
