// Dialogs that plugin code and the editor share, and the queue of answers
// that stands in for the user (qorl.queue_dialog_answers): while answers
// are queued, each dialog takes the next one instead of being shown, None
// meaning Cancel. Call with the interpreter lock held.
#pragma once

#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "session/save_changes.h"

class wxWindow;

namespace qorl::editor {

void queueDialogAnswer(pybind11::object answer);
size_t dialogAnswersLeft();
// Drops the answers still queued (those a failed script left unused);
// returns how many there were.
size_t clearDialogAnswers();
// Takes the next queued answer; nothing when the queue is empty.
std::optional<pybind11::object> takeDialogAnswer();

// File paths are file-system bytes (any bytes a name may hold). Nothing
// means the dialog was cancelled.
std::optional<std::vector<std::string>> askOpenPaths(wxWindow* parent, const std::string& message,
                                                     const std::string& wildcard, bool multiple);
// Asks before replacing an existing file, as its own question: a queued
// answer to the path is followed by a queued answer to that question
// (true: replace).
std::optional<std::string> askSavePath(wxWindow* parent, const std::string& message,
                                       const std::string& wildcard, const std::string& defaultName);
std::optional<std::string> askText(wxWindow* parent, const std::string& message, const std::string& caption,
                                   const std::string& defaultValue);
std::optional<long> askNumber(wxWindow* parent, const std::string& message, const std::string& caption,
                              long value, long minimum, long maximum);
void showMessage(wxWindow* parent, const std::string& text, const std::string& caption);
// A question answered Yes or No; a queued answer counts by its truth (None
// is No).
bool askYesNo(wxWindow* parent, const std::string& message, const std::string& caption);
// One of `choices`, by position; a queued answer is one of them or its
// position. Nothing for Cancel (None).
std::optional<size_t> askChoice(wxWindow* parent, const std::string& message, const std::string& caption,
                                const std::vector<std::string>& choices);

// An (r, g, b) tuple of whole numbers 0..255 (bools refused); nothing for
// anything else.
std::optional<std::array<uint8_t, 3>> colourTriple(pybind11::handle value);
// A colour from the toolkit's colour dialog, starting at `initial`; a
// queued answer is an (r, g, b) tuple of 0..255 (None is Cancel).
std::optional<std::array<uint8_t, 3>> askColour(wxWindow* parent, const std::array<uint8_t, 3>& initial);

// "Save changes to NAME?" with the buttons Save, Discard and Cancel. A
// queued answer is "save", "discard" or "cancel" (None is Cancel).
SaveChanges askSaveChanges(wxWindow* parent, const std::string& name);

}  // namespace qorl::editor
