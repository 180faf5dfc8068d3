// The launcher's failure dialog lives in a small helper file beside the
// executable, loaded only when a failure must be shown: the launcher itself
// links no toolkit. The helper exports one C function:
//
//   int qorl_show_failure_dialog(const char* text);
//
// It shows a modal error box with one OK button holding the UTF-8 text and
// returns 1 once the user closed it, or 0 when no dialog could be shown (no
// window system); the launcher then writes the text to standard error.
#pragma once

namespace qorl {

constexpr const char* kFailureDialogFile = "qorl-failure-dialog.so";
constexpr const char* kFailureDialogSymbol = "qorl_show_failure_dialog";
using ShowFailureDialog = int (*)(const char* text);

}  // namespace qorl
