// The one way into plugin code. Every call the editor makes into a plugin
// (importing it, getSprite, saveSprite, execute, reloading it, deferred work)
// runs through callPlugin: the interpreter lock is held, everything the call
// throws is caught, a Python error is printed with its traceback on standard
// error, and the error's last line goes to the status sink (the main
// window's status bar) so that a user without a terminal sees it too.
// Nothing escapes into the caller's event loop.
#pragma once

#include <functional>
#include <string>

namespace qorl::plugins {

// Receives the last line of each failed call ("ValueError: no frames").
// The user interface installs one; without one, errors only go to stderr.
using StatusSink = std::function<void(const std::string& line)>;
void setStatusSink(StatusSink sink);

// Prints the exception being handled on standard error, headed by
// "Error in <where>:" (a Python error with its traceback, a C++ error with
// its message), and returns its last line. Call only inside a catch block.
std::string printCurrentError(const std::string& where) noexcept;

// Runs `body` with the interpreter lock held. Returns false when it threw;
// the error has then been printed and handed to the status sink.
bool callPlugin(const std::string& where, const std::function<void()>& body) noexcept;

}  // namespace qorl::plugins
