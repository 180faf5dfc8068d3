// `sprite.ListView`: a document list as a Python mutable sequence.
//
// Item handles are copied out of the list before any call that may run
// Python code (comparisons, conversions of arbitrary iterables), and indices
// are checked again afterwards: Python code may change the list meanwhile,
// and no reference into the vector is ever held across such a call.
#include <pybind11/pybind11.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/change_count.h"
#include "python/document_views.h"
#include "python/value_conversion.h"

namespace py = pybind11;

namespace qorl::python {
namespace {

// Iterator state for `__iter__`: it holds the list node itself, so iteration keeps working after
// the view is gone. `role` and `level` are already those of the items. `next` is checked against
// the current size on every step, so items appended during a loop are visited too.
struct ListViewIterator {
  ListPtr list;
  Role role;
  int level;
  size_t next = 0;
};

// Py_NotImplemented is a singleton, so it is borrowed rather than created; `__ne__` compares
// against it by identity.
py::object notImplemented() { return py::reinterpret_borrow<py::object>(Py_NotImplemented); }

// Items sit one container deeper than their list, so they are converted with the item role and
// `level + 1`.
py::object itemToPython(const ListView& self, const Value& item) {
  return toPython(item, itemRole(self.role), self.level + 1);
}

// Converts and checks a value that is about to be stored at `position`; that index is passed on in
// the StorePath given to the conversion.
Value itemFromPython(const ListView& self, py::handle obj, int64_t position) {
  StorePath path{nullptr, nullptr, position};
  return fromPython(obj, itemRole(self.role), self.level + 1, path);
}

// Python's rules for one index: negative counts from the end.
size_t checkedIndex(const ListView& self, py::handle index) {
  // Anything with `__index__` is accepted (ints, bools, numpy integers). Floats and strings get
  // the same TypeError text that a Python list gives.
  if (!PyIndex_Check(index.ptr())) {
    throw py::type_error(std::string("list indices must be integers or slices, not ") +
                         Py_TYPE(index.ptr())->tp_name);
  }
  // Passing PyExc_IndexError makes an index too large for Py_ssize_t raise IndexError rather than
  // OverflowError.
  Py_ssize_t i = PyNumber_AsSsize_t(index.ptr(), PyExc_IndexError);
  if (i == -1 && PyErr_Occurred()) throw py::error_already_set();
  const auto size = static_cast<Py_ssize_t>(self.list->size());
  // Example: with size 4, -1 becomes 3, and -5 becomes -1, which then fails the range check.
  if (i < 0) i += size;
  if (i < 0 || i >= size) throw py::index_error("list index out of range");
  return static_cast<size_t>(i);
}

// `count` is the number of positions the slice selects; `start`, `stop` and `step` are already
// clamped to the list.
struct SliceRange {
  Py_ssize_t start, stop, step, count;
};

SliceRange sliceOf(const ListView& self, py::handle slice) {
  SliceRange r{};
  if (PySlice_Unpack(slice.ptr(), &r.start, &r.stop, &r.step) < 0) throw py::error_already_set();
  // PySlice_AdjustIndices clamps to the current size. Example: size 5 and `[::2]` give start 0,
  // stop 5, step 2, count 3; `[4:1]` gives count 0.
  r.count = PySlice_AdjustIndices(static_cast<Py_ssize_t>(self.list->size()), &r.start, &r.stop, r.step);
  return r;
}

// Raises the comparison's own Python exception, so an error in a user `__eq__` reaches the caller
// unchanged.
bool pyEquals(py::handle a, py::handle b) {
  const int result = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_EQ);
  if (result < 0) throw py::error_already_set();
  return result == 1;
}

// First position holding a value equal to `x`, or -1.
Py_ssize_t find(const ListView& self, py::handle x) {
  for (size_t i = 0; i < self.list->size(); ++i) {
    // The item handle is copied before comparing, because the comparison may run Python code that
    // changes or shrinks the list; the loop bound is read again on every pass.
    const Value item = (*self.list)[i];
    if (pyEquals(itemToPython(self, item), x)) return static_cast<Py_ssize_t>(i);
  }
  return -1;
}

// Converts all values before anything is stored, so a value that fails its check leaves the list
// untouched.
List itemsFromIterable(const ListView& self, py::handle iterable, size_t firstPosition) {
  // Materialise first: the iterable may be this very list.
  py::list items = py::reinterpret_steal<py::list>(PySequence_List(iterable.ptr()));
  if (!items) throw py::error_already_set();
  List values;
  values.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i)
    values.push_back(itemFromPython(self, items[i], static_cast<int64_t>(firstPosition + i)));
  return values;
}

py::object getItem(const ListView& self, py::handle index) {
  if (PySlice_Check(index.ptr())) {
    const SliceRange r = sliceOf(self, index);
    List picked;
    // The selected handles are gathered first and converted only afterwards, so the indices are
    // used while they still match the list.
    picked.reserve(static_cast<size_t>(r.count));
    for (Py_ssize_t k = 0, i = r.start; k < r.count; ++k, i += r.step)
      picked.push_back((*self.list)[static_cast<size_t>(i)]);
    py::list out(picked.size());
    for (size_t k = 0; k < picked.size(); ++k) out[k] = itemToPython(self, picked[k]);
    return std::move(out);
  }
  const Value item = (*self.list)[checkedIndex(self, index)];
  return itemToPython(self, item);
}

void setItem(ListView& self, py::handle index, py::handle value) {
  noteChange();
  if (PySlice_Check(index.ptr())) {
    // The values are converted before the slice is measured: converting may run Python code that
    // resizes the list, so the slice must be clamped against the size that follows.
    List values = itemsFromIterable(self, value, 0);
    const SliceRange r = sliceOf(self, index);
    List& list = *self.list;
    if (r.step == 1) {
      const auto first = list.begin() + r.start;
      // For a step-1 slice, `stop` may be below `start` (for example `[3:1]`). Then nothing is
      // erased, and the values are inserted at `start`.
      list.erase(first, first + std::max<Py_ssize_t>(r.stop - r.start, 0));
      list.insert(list.begin() + r.start, std::make_move_iterator(values.begin()),
                  std::make_move_iterator(values.end()));
      return;
    }
    // Extended slices, including negative steps, need exactly one value per selected position, as
    // Python lists do; the list is unchanged when the sizes differ.
    if (static_cast<size_t>(r.count) != values.size()) {
      throw py::value_error("attempt to assign sequence of size " + std::to_string(values.size()) +
                            " to extended slice of size " + std::to_string(r.count));
    }
    for (Py_ssize_t k = 0, i = r.start; k < r.count; ++k, i += r.step)
      list[static_cast<size_t>(i)] = std::move(values[static_cast<size_t>(k)]);
    return;
  }
  // The first check rejects a bad index before the value is converted. The index is checked again
  // after conversion, because that may have shrunk the list.
  const size_t at = checkedIndex(self, index);
  Value stored = itemFromPython(self, value, static_cast<int64_t>(at));
  (*self.list)[checkedIndex(self, index)] = std::move(stored);
}

void delItem(ListView& self, py::handle index) {
  noteChange();
  List& list = *self.list;
  if (PySlice_Check(index.ptr())) {
    const SliceRange r = sliceOf(self, index);
    // Positions are marked first and the list is rebuilt once, which handles any step, including
    // negative ones. Example: size 5 and `del v[::2]` mark 0, 2 and 4, leaving the old items 1 and
    // 3.
    std::vector<bool> doomed(list.size(), false);
    for (Py_ssize_t k = 0, i = r.start; k < r.count; ++k, i += r.step) doomed[static_cast<size_t>(i)] = true;
    List kept;
    kept.reserve(list.size() - static_cast<size_t>(r.count));
    for (size_t i = 0; i < list.size(); ++i)
      if (!doomed[i]) kept.push_back(std::move(list[i]));
    list.swap(kept);
    return;
  }
  list.erase(list.begin() + static_cast<Py_ssize_t>(checkedIndex(self, index)));
}

void insertAt(ListView& self, Py_ssize_t index, py::handle value) {
  noteChange();
  // Clamps like `list.insert`. Example: with size 3, -5 becomes 0, -1 becomes 2, and 10 becomes 3
  // (append). It runs again after conversion, since the size may have changed.
  auto clamp = [&self](Py_ssize_t i) {
    const auto size = static_cast<Py_ssize_t>(self.list->size());
    if (i < 0) i = std::max<Py_ssize_t>(i + size, 0);
    return std::min(i, size);
  };
  Value stored = itemFromPython(self, value, clamp(index));
  self.list->insert(self.list->begin() + clamp(index), std::move(stored));
}

py::object pop(ListView& self, Py_ssize_t index) {
  noteChange();
  List& list = *self.list;
  if (list.empty()) throw py::index_error("pop from empty list");
  const auto size = static_cast<Py_ssize_t>(list.size());
  if (index < 0) index += size;
  if (index < 0 || index >= size) throw py::index_error("pop index out of range");
  // The item is moved out and erased before it is converted, so the list is already consistent if
  // the conversion throws.
  Value removed = std::move(list[static_cast<size_t>(index)]);
  list.erase(list.begin() + index);
  return itemToPython(self, removed);
}

py::object equals(const ListView& self, py::handle other) {
  const bool isView = py::isinstance<ListView>(other);
  // Any other type returns NotImplemented, so Python can try the other operand's comparison and
  // otherwise falls back to identity.
  if (!isView && !PyList_Check(other.ptr())) return notImplemented();
  // Two views of the same node are equal without comparing their items.
  if (isView && other.cast<ListView&>().list == self.list) return py::bool_(true);
  py::sequence theirs = py::reinterpret_borrow<py::sequence>(other);
  // The lengths are checked before, during and after the loop, because each item comparison may
  // run Python code that changes either list.
  if (py::len(theirs) != self.list->size()) return py::bool_(false);
  for (size_t i = 0; i < self.list->size() && i < py::len(theirs); ++i) {
    const Value mine = (*self.list)[i];
    if (!pyEquals(itemToPython(self, mine), theirs[i])) return py::bool_(false);
  }
  return py::bool_(py::len(theirs) == self.list->size());
}

py::list snapshot(const ListView& self) {
  // Copies the item handles first, then converts them, so `repr` does not read the list while item
  // conversions run.
  const List items = *self.list;
  py::list out(items.size());
  for (size_t i = 0; i < items.size(); ++i) out[i] = itemToPython(self, items[i]);
  return out;
}

}  // namespace

void bindListView(py::module_& m) {
  py::class_<ListViewIterator>(m, "_ListViewIterator")
      .def("__iter__", [](ListViewIterator& it) -> ListViewIterator& { return it; })
      .def("__next__", [](ListViewIterator& it) {
        if (it.next >= it.list->size()) throw py::stop_iteration();
        const Value item = (*it.list)[it.next++];
        return toPython(item, it.role, it.level);
      });

  py::class_<ListView>(m, "ListView",
                       "A live list of the sprite document. Changes go straight into the document;\n"
                       "stored values are checked and copied in.")
      .def("__len__", [](const ListView& self) { return self.list->size(); })
      .def("__getitem__", &getItem)
      .def("__setitem__", &setItem)
      .def("__delitem__", &delItem)
      .def("__iter__",
           [](const ListView& self) {
             // The iterator is given the item role and level up front, because `__next__` converts
             // with them directly.
             return ListViewIterator{self.list, itemRole(self.role), self.level + 1};
           })
      .def("__contains__", [](const ListView& self, py::handle x) { return find(self, x) >= 0; })
      .def("__eq__", &equals)
      .def("__ne__",
           [](const ListView& self, py::handle other) -> py::object {
             py::object eq = equals(self, other);
             if (eq.is(notImplemented())) return eq;
             return py::bool_(!eq.cast<bool>());
           })
      .def("__repr__", [](const ListView& self) { return py::repr(snapshot(self)); })
      .def(
          "append",
          [](ListView& self, py::handle x) {
            noteChange();
            Value stored = itemFromPython(self, x, static_cast<int64_t>(self.list->size()));
            self.list->push_back(std::move(stored));
          },
          py::arg("object"))
      .def("insert", &insertAt, py::arg("index"), py::arg("object"))
      .def(
          "extend",
          [](ListView& self, py::handle iterable) {
            noteChange();
            List values = itemsFromIterable(self, iterable, self.list->size());
            self.list->insert(self.list->end(), std::make_move_iterator(values.begin()),
                              std::make_move_iterator(values.end()));
          },
          py::arg("iterable"))
      .def("__iadd__",
           [](py::object selfObj, py::handle iterable) {
             // Takes the Python object rather than the C++ view so that `v += x` returns the same
             // object, and the name stays bound to this view.
             ListView& self = selfObj.cast<ListView&>();
             noteChange();
             List values = itemsFromIterable(self, iterable, self.list->size());
             self.list->insert(self.list->end(), std::make_move_iterator(values.begin()),
                               std::make_move_iterator(values.end()));
             return selfObj;
           })
      .def("pop", &pop, py::arg("index") = -1)
      .def("clear",
           [](ListView& self) {
             noteChange();
             self.list->clear();
           })
      .def("reverse",
           [](ListView& self) {
             noteChange();
             std::reverse(self.list->begin(), self.list->end());
           })
      .def(
          "index",
          [](const ListView& self, py::handle x) {
            const Py_ssize_t at = find(self, x);
            if (at < 0) throw py::value_error(py::repr(x).cast<std::string>() + " is not in list");
            return at;
          },
          py::arg("value"))
      .def(
          "count",
          [](const ListView& self, py::handle x) {
            size_t n = 0;
            for (size_t i = 0; i < self.list->size(); ++i) {
              const Value item = (*self.list)[i];
              if (pyEquals(itemToPython(self, item), x)) ++n;
            }
            return n;
          },
          py::arg("value"))
      .def(
          "remove",
          [](ListView& self, py::handle x) {
            noteChange();
            const Py_ssize_t at = find(self, x);
            // The size check repeats the lookup's bound, because `find` runs comparisons that may
            // have shortened the list.
            if (at < 0 || static_cast<size_t>(at) >= self.list->size())
              throw py::value_error("list.remove(x): x not in list");
            self.list->erase(self.list->begin() + at);
          },
          py::arg("value"))
      .def("copy",
           [](const ListView& self) {
             // Makes a new list node from the current items, with the same role and level; changes
             // to it do not reach this list.
             return ListView{makeRef<List>(*self.list), self.role, self.level};
           })
      .def("__copy__",
           [](const ListView& self) {
             return ListView{makeRef<List>(*self.list), self.role, self.level};
           })
      .def("__deepcopy__", [](const ListView& self, py::handle /*memo*/) {
        StorePath path{};
        // Goes through copyChecked with a fresh StorePath, so the copy is made and checked as a
        // stored value would be; the Python memo is not used.
        return ListView{copyChecked(Value(self.list), self.role, self.level, path).listPtr(), self.role,
                        self.level};
      });
  // Setting `__hash__` to None makes views unhashable, as Python lists are, since their contents
  // change.
  m.attr("ListView").attr("__hash__") = py::none();
}

}  // namespace qorl::python
