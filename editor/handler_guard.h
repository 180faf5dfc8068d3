// Event handlers never let an error escape into the toolkit: what escapes is
// printed on standard error (a Python error with its traceback) and the event
// loop goes on.
#pragma once

#include <utility>

namespace qorl::editor {

// Prints the exception being handled; call only from inside a catch block.
// `where` names the handler that failed.
void reportHandlerError(const char* where) noexcept;

// Runs `body`, reporting whatever it throws. Returns false when it threw.
template <class Body>
bool runGuarded(const char* where, Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
    return true;
  } catch (...) {
    reportHandlerError(where);
    return false;
  }
}

// A toolkit-bindable functor calling `method` on `self` under runGuarded.
template <class Owner, class Event>
auto guarded(Owner* self, void (Owner::*method)(Event&), const char* where) {
  return [self, method, where](Event& event) { runGuarded(where, [&] { (self->*method)(event); }); };
}

}  // namespace qorl::editor
