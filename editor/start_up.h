// What the editor does once its view has first been drawn (its GL context
// exists from then on): offers the copies of unsaved work that ended
// editors left behind, when the application asks for it, then opens the
// file named on the command line as Open does.
#pragma once

#include <string>
#include <utility>

class wxWindow;

namespace qorl {
class EditorSession;
}

namespace qorl::editor {

class StartUpWork {
 public:
  // The questions are asked over `parent`.
  StartUpWork(wxWindow& parent, EditorSession& session) : parent_(parent), session_(session) {}

  void offerRecovery() { offerRecovery_ = true; }
  // Empty: none.
  void openFile(std::string path) { file_ = std::move(path); }
  // Once, after the first repaint; a failure is printed and the editor goes
  // on (without a document when the file could not be read).
  void run();

 private:
  // One copy at most is restored; the other copies wait for the next start.
  void offerRecoveryNow();

  wxWindow& parent_;
  EditorSession& session_;
  bool offerRecovery_ = false;
  std::string file_;
};

}  // namespace qorl::editor
