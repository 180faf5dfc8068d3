/*
 * Wraps each modal question the editor asks (paths, text, numbers, yes or no, a choice, save
 * changes, a colour) behind one rule: when Python code has queued answers, the front one is taken
 * under the GIL, checked for type and range, and returned as the dialog's result without anything
 * being shown; only with the queue empty does the toolkit's dialog appear. Answers are taken in
 * the order queued, one per question. None stands for Cancel in every question but showMessage and
 * askYesNo, where it means OK and No. Paths cross these functions as bytes in the file-name
 * encoding.
 */
#include "editor/dialogs.h"

#include <sys/stat.h>
#include <wx/choicdlg.h>
#include <wx/colordlg.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/msgdlg.h>
#include <wx/numdlg.h>
#include <wx/textdlg.h>

#include <algorithm>
#include <deque>
#include <stdexcept>

#include "python/python_errors.h"

namespace py = pybind11;

namespace qorl::editor {

namespace {

// Never destroyed: the objects it may still hold at exit must not be
// released after the interpreter has gone.
std::deque<py::object>& answers() {
  static auto* queue = new std::deque<py::object>();
  return *queue;
}

// fromFs and toFs convert between file-name bytes and the toolkit's strings through wxConvFileName
// and fn_str, so a name that is not UTF-8 survives the trip.
wxString fromFs(const std::string& bytes) { return wxString(bytes.c_str(), *wxConvFileName); }
std::string toFs(const wxString& path) {
  const wxCharBuffer buffer = path.fn_str();
  return std::string(buffer.data(), buffer.length());
}

// The Python type's name, used in the error messages below.
std::string typeName(py::handle obj) { return Py_TYPE(obj.ptr())->tp_name; }

// True for any entry stat can reach, a directory included.
bool fileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// None, like No, keeps the file.
bool askReplace(wxWindow* parent, const std::string& path) {
  return askYesNo(parent,
                  "The file \"" + std::string(fromFs(path).utf8_str()) + "\" already exists. Replace it?",
                  "Save");
}

}  // namespace

// Pushed at the back and taken from the front, so answers meet questions in the order they were
// queued.
void queueDialogAnswer(py::object answer) { answers().push_back(std::move(answer)); }

size_t dialogAnswersLeft() { return answers().size(); }

// Returns how many answers were dropped.
size_t clearDialogAnswers() {
  const size_t dropped = answers().size();
  answers().clear();
  return dropped;
}

std::optional<py::object> takeDialogAnswer() {
  // Only Python code fills the queue, so an empty one needs no interpreter.
  if (answers().empty()) return std::nullopt;
  py::object answer = std::move(answers().front());
  answers().pop_front();
  return answer;
}

std::optional<std::vector<std::string>> askOpenPaths(wxWindow* parent, const std::string& message,
                                                     const std::string& wildcard, bool multiple) {
  if (dialogAnswersLeft()) {
    // Taking and inspecting the Python object needs the GIL; the emptiness test above does not.
    py::gil_scoped_acquire gil;
    const auto answer = takeDialogAnswer();
    // None cancels; with multiple set, a list or tuple gives one path per item, and anything else
    // is read by pathArgument as a single path, a list included when multiple is unset.
    if (answer->is_none()) return std::nullopt;
    std::vector<std::string> paths;
    if (multiple && (py::isinstance<py::list>(*answer) || py::isinstance<py::tuple>(*answer))) {
      for (py::handle item : *answer) paths.push_back(python::pathArgument(item));
    } else {
      paths.push_back(python::pathArgument(*answer));
    }
    return paths;
  }
  // The dialog starts in the current directory; with wxFD_MULTIPLE the paths come from GetPaths,
  // otherwise from GetPath.
  wxFileDialog dlg(parent, wxString::FromUTF8(message), wxGetCwd(), "", wxString::FromUTF8(wildcard),
                   wxFD_OPEN | (multiple ? wxFD_MULTIPLE : 0));
  if (dlg.ShowModal() != wxID_OK) return std::nullopt;
  std::vector<std::string> paths;
  if (multiple) {
    wxArrayString chosen;
    dlg.GetPaths(chosen);
    for (const wxString& path : chosen) paths.push_back(toFs(path));
  } else {
    paths.push_back(toFs(dlg.GetPath()));
  }
  return paths;
}

std::optional<std::string> askSavePath(wxWindow* parent, const std::string& message,
                                       const std::string& wildcard, const std::string& defaultName) {
  if (dialogAnswersLeft()) {
    py::gil_scoped_acquire gil;
    const auto answer = takeDialogAnswer();
    if (answer->is_none()) return std::nullopt;
    // askReplace asks through askYesNo, so when more answers are queued the next one answers the
    // replace question; with none left the real question is shown.
    std::string path = python::pathArgument(*answer);
    // The toolkit's dialog asks this itself; a queued answer is asked here.
    if (fileExists(path) && !askReplace(parent, path)) return std::nullopt;
    return path;
  }
  // wxFD_OVERWRITE_PROMPT has the toolkit ask about replacing; defaultName arrives as file-name
  // bytes and is converted for the dialog.
  wxFileDialog dlg(parent, wxString::FromUTF8(message), wxGetCwd(), fromFs(defaultName),
                   wxString::FromUTF8(wildcard), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dlg.ShowModal() != wxID_OK) return std::nullopt;
  return toFs(dlg.GetPath());
}

std::optional<std::string> askText(wxWindow* parent, const std::string& message, const std::string& caption,
                                   const std::string& defaultValue) {
  if (dialogAnswersLeft()) {
    py::gil_scoped_acquire gil;
    const auto answer = takeDialogAnswer();
    if (answer->is_none()) return std::nullopt;
    // Only a str is accepted; anything else raises TypeError naming the type.
    if (!py::isinstance<py::str>(*answer))
      throw py::type_error("the queued answer to askText must be a str or None, not " + typeName(*answer));
    return answer->cast<std::string>();
  }
  wxTextEntryDialog dlg(parent, wxString::FromUTF8(message), wxString::FromUTF8(caption),
                        wxString::FromUTF8(defaultValue));
  if (dlg.ShowModal() != wxID_OK) return std::nullopt;
  // The typed text is returned as UTF-8.
  return std::string(dlg.GetValue().utf8_str());
}

std::optional<long> askNumber(wxWindow* parent, const std::string& message, const std::string& caption,
                              long value, long minimum, long maximum) {
  // Checked before either path, so a reversed range fails even with answers queued.
  if (minimum > maximum) throw std::invalid_argument("askNumber: minimum is greater than maximum");
  if (dialogAnswersLeft()) {
    py::gil_scoped_acquire gil;
    const auto answer = takeDialogAnswer();
    if (answer->is_none()) return std::nullopt;
    // bool is refused explicitly because Python's bool is a subclass of int: True would otherwise
    // pass as 1.
    if (!py::isinstance<py::int_>(*answer) || py::isinstance<py::bool_>(*answer))
      throw py::type_error("the queued answer to askNumber must be an int or None, not " + typeName(*answer));
    const long number = answer->cast<long>();
    // Out-of-range answers raise rather than being clamped: 11 for the range 0..10 raises
    // ValueError.
    if (number < minimum || number > maximum)
      throw py::value_error("the queued answer " + std::to_string(number) + " to askNumber is outside " +
                            std::to_string(minimum) + ".." + std::to_string(maximum));
    return number;
  }
  wxNumberEntryDialog dlg(parent, wxString::FromUTF8(message), "", wxString::FromUTF8(caption),
                          std::clamp(value, minimum, maximum), minimum, maximum);
  if (dlg.ShowModal() != wxID_OK) return std::nullopt;
  return dlg.GetValue();
}

void showMessage(wxWindow* parent, const std::string& text, const std::string& caption) {
  if (dialogAnswersLeft()) {
    py::gil_scoped_acquire gil;
    takeDialogAnswer();  // any answer stands for OK
    return;
  }
  wxMessageDialog dlg(parent, wxString::FromUTF8(text), wxString::FromUTF8(caption), wxOK);
  dlg.ShowModal();
}

bool askYesNo(wxWindow* parent, const std::string& message, const std::string& caption) {
  if (dialogAnswersLeft()) {
    py::gil_scoped_acquire gil;
    const auto answer = takeDialogAnswer();
    // The answer's truth value decides: a non-empty string or a non-zero number is Yes, None or 0
    // is No. PyObject_IsTrue gives -1 when the object's truth test raises, and that Python error
    // is rethrown.
    const int yes = PyObject_IsTrue(answer->ptr());
    if (yes < 0) throw py::error_already_set();
    return yes == 1;
  }
  wxMessageDialog question(parent, wxString::FromUTF8(message), wxString::FromUTF8(caption),
                           wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
  return question.ShowModal() == wxID_YES;
}

std::optional<size_t> askChoice(wxWindow* parent, const std::string& message, const std::string& caption,
                                const std::vector<std::string>& choices) {
  if (dialogAnswersLeft()) {
    py::gil_scoped_acquire gil;
    const auto answer = takeDialogAnswer();
    if (answer->is_none()) return std::nullopt;
    // An int is a position into choices and must lie in 0..size-1; a bool is not taken as a
    // position and falls through to the str test below, which raises.
    if (py::isinstance<py::int_>(*answer) && !py::isinstance<py::bool_>(*answer)) {
      const long position = answer->cast<long>();
      if (position < 0 || static_cast<size_t>(position) >= choices.size())
        throw py::value_error("the queued answer " + std::to_string(position) + " names no choice");
      return static_cast<size_t>(position);
    }
    if (!py::isinstance<py::str>(*answer))
      throw py::type_error("the queued answer to a choice must be a str, an int or None, not " +
                           typeName(*answer));
    // A str must equal a choice exactly; the position of the first equal one is returned.
    const std::string text = answer->cast<std::string>();
    const auto found = std::find(choices.begin(), choices.end(), text);
    if (found == choices.end()) throw py::value_error("the queued answer \"" + text + "\" is not a choice");
    return static_cast<size_t>(found - choices.begin());
  }
  wxArrayString items;
  for (const std::string& choice : choices) items.Add(wxString::FromUTF8(choice));
  wxSingleChoiceDialog dlg(parent, wxString::FromUTF8(message), wxString::FromUTF8(caption), items);
  if (dlg.ShowModal() != wxID_OK) return std::nullopt;
  // The selection indexes items, which keep the order of choices.
  return static_cast<size_t>(dlg.GetSelection());
}

SaveChanges askSaveChanges(wxWindow* parent, const std::string& name) {
  if (dialogAnswersLeft()) {
    py::gil_scoped_acquire gil;
    const auto answer = takeDialogAnswer();
    if (answer->is_none()) return SaveChanges::Cancel;
    // A non-str answer becomes the empty string, which matches no word and so raises with the
    // answer's repr.
    const std::string text = py::isinstance<py::str>(*answer) ? answer->cast<std::string>() : std::string();
    if (text == "save") return SaveChanges::Save;
    if (text == "discard") return SaveChanges::Discard;
    if (text == "cancel") return SaveChanges::Cancel;
    throw py::value_error(
        "the queued answer to \"Save changes?\" must be \"save\", \"discard\", \"cancel\" or None, not " +
        std::string(py::repr(*answer)));
  }
  wxMessageDialog question(parent, "Save changes to " + wxString::FromUTF8(name) + "?", "qorl",
                           wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT | wxICON_QUESTION);
  // Yes and No are relabelled, so wxID_YES means Save and wxID_NO Discard; Cancel, the default
  // button, and any other way of closing give Cancel.
  question.SetYesNoCancelLabels("&Save", "&Discard", "&Cancel");
  switch (question.ShowModal()) {
    case wxID_YES:
      return SaveChanges::Save;
    case wxID_NO:
      return SaveChanges::Discard;
    default:
      return SaveChanges::Cancel;
  }
}

// Accepts only a tuple of three plain ints in 0..255: a list, a bool or (256, 0, 0) gives nullopt,
// and askColour then raises.
std::optional<std::array<uint8_t, 3>> colourTriple(py::handle value) {
  if (!py::isinstance<py::tuple>(value) || py::len(value) != 3) return std::nullopt;
  std::array<uint8_t, 3> colour{};
  for (size_t i = 0; i < 3; ++i) {
    // The tuple test and the length check above are what let index i be read straight from the
    // tuple.
    py::handle part = PyTuple_GET_ITEM(value.ptr(), static_cast<Py_ssize_t>(i));
    if (!py::isinstance<py::int_>(part) || py::isinstance<py::bool_>(part)) return std::nullopt;
    int sign = 0;  // set when the number does not fit a long
    // Overflow sets sign instead of raising, so an int too big for a long is refused like any
    // other value outside 0..255.
    const long v = PyLong_AsLongAndOverflow(part.ptr(), &sign);
    if (sign != 0 || v < 0 || v > 255) return std::nullopt;
    colour[i] = static_cast<uint8_t>(v);
  }
  return colour;
}

std::optional<std::array<uint8_t, 3>> askColour(wxWindow* parent, const std::array<uint8_t, 3>& initial) {
  if (dialogAnswersLeft()) {
    py::gil_scoped_acquire gil;
    const auto answer = takeDialogAnswer();
    if (answer->is_none()) return std::nullopt;
    const auto colour = colourTriple(*answer);
    if (!colour)
      throw py::value_error(
          "the queued answer to a colour dialog must be an (r, g, b) tuple of 0..255 or None, not " +
          std::string(py::repr(*answer)));
    return colour;
  }
  wxColourData data;
  // The dialog opens on `initial`; the result is read from the dialog's own colour data, not from
  // `data`.
  data.SetColour(wxColour(initial[0], initial[1], initial[2]));
  wxColourDialog dlg(parent, &data);
  if (dlg.ShowModal() != wxID_OK) return std::nullopt;
  const wxColour chosen = dlg.GetColourData().GetColour();
  return std::array<uint8_t, 3>{chosen.Red(), chosen.Green(), chosen.Blue()};
}

}  // namespace qorl::editor
