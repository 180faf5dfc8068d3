#include "launcher/startup.h"

#include <Python.h>

#include <cstring>
#include <string>

#include "launcher/archive.h"
#include "launcher/get_code.h"
#include "launcher/heap_buffer.h"
#include "launcher/startup_codecs.h"
#include "platform/platform.h"

namespace qorl {

const char* const kBootstrapScript = "Scripts.zembra\\support.py";
const char* const kEntryScript = "Scripts.zembra\\__main__.py";

namespace {

constexpr std::size_t kMessageLimit = 1023;

// Variables that would change the interpreter's behaviour behind the
// launcher's back; ScriptInfo alone decides these settings.
constexpr const char* kRemovedVariables[] = {"PYTHONSTARTUP",    "PYTHONOPTIMIZE", "PYTHONVERBOSE",
                                             "PYTHONUNBUFFERED", "PYTHONINSPECT",  "PYTHONDEBUG"};

struct LauncherState {
  std::string module_path;
  std::string directory;
  ArchiveView view;
  ScriptInfo info;
  StartupModules startup_modules;
  PyObject* index = nullptr;
} state;

// Reports a failed initialisation step; true when the step succeeded.
bool check(PyStatus status, const char* step) {
  if (PyStatus_Exception(status)) {
    if (PyStatus_IsExit(status)) std::exit(status.exitcode);
    std::string text = std::string(step) + ": ";
    if (status.func != nullptr) text += std::string(status.func) + ": ";
    if (status.err_msg != nullptr) text += status.err_msg;
    report_failure(0, text.c_str());
    return false;
  }
  return true;
}

// The interpreter copied the environment while it initialised; its copy
// must not keep the variable that only initialisation was meant to see.
void forget_search_path_variable() {
  PyObject* posix = PyImport_ImportModule("posix");
  PyObject* environment = posix != nullptr ? PyObject_GetAttrString(posix, "environ") : nullptr;
  if (environment != nullptr && PyDict_Check(environment)) {
    PyObject* key = PyBytes_FromString("PYTHONPATH");
    if (key != nullptr && PyDict_Contains(environment, key) == 1) PyDict_DelItem(environment, key);
    Py_XDECREF(key);
  }
  Py_XDECREF(environment);
  Py_XDECREF(posix);
  PyErr_Clear();
}

bool initialise_interpreter() {
  PyPreConfig preconfig;
  PyPreConfig_InitPythonConfig(&preconfig);
  // Fixed UTF-8 file-system and stream encodings: the codec modules needed
  // for them are the only ones the interpreter loads before the import hook.
  preconfig.utf8_mode = 1;
  if (!check(Py_PreInitialize(&preconfig), "Initialising the interpreter")) return false;

  // The interpreter's home is the directory, so sys.prefix is the directory.
  platform::set_env("PYTHONPATH", state.directory);
  for (const char* name : kRemovedVariables) platform::unset_env(name);

  PyConfig config;
  PyConfig_InitPythonConfig(&config);
  bool ok =
      check(PyConfig_SetBytesString(&config, &config.home, state.directory.c_str()),
            "Setting the interpreter's home") &&
      check(PyConfig_SetBytesString(&config, &config.program_name, state.module_path.c_str()),
            "Setting the program name") &&
      // Fixed here so that PYTHONIOENCODING cannot ask for a codec that
      // only the import hook could load.
      check(PyConfig_SetString(&config, &config.stdio_encoding, L"utf-8"), "Setting the stream encoding") &&
      check(PyConfig_SetString(&config, &config.stdio_errors, L"surrogateescape"),
            "Setting the stream encoding");
  config.site_import = 0;
  config.verbose = state.info.verbose < 0 ? 0 : state.info.verbose;
  // Python 3 has no negative optimisation level; any non-zero word still
  // means an optimising interpreter reading ".pyo" entries.
  config.optimization_level = state.info.optimize < 0 ? 1 : state.info.optimize;
  config.parse_argv = 0;
  if (ok) {
    PyImport_FrozenModules = state.startup_modules.table();
    ok = check(Py_InitializeFromConfig(&config), "Initialising the interpreter");
  }
  PyConfig_Clear(&config);
  platform::unset_env("PYTHONPATH");
  if (ok) forget_search_path_variable();
  return ok;
}

void set_search_path() {
  PyObject* directory = PyUnicode_DecodeFSDefault(state.directory.c_str());
  PyObject* path = directory != nullptr ? PyList_New(1) : nullptr;
  if (path != nullptr) {
    PyList_SET_ITEM(path, 0, directory);  // steals the reference
    directory = nullptr;
    PySys_SetObject("path", path);
  }
  Py_XDECREF(directory);
  Py_XDECREF(path);
  if (PyErr_Occurred()) PyErr_Print();
}

void set_arguments(int argc, char** argv) {
  PyObject* arguments = PyList_New(0);
  if (arguments == nullptr) return PyErr_Print();
  for (int i = 0; i < argc || (i == 0 && argc == 0); ++i) {
    PyObject* argument = PyUnicode_DecodeFSDefault(argc == 0 ? "" : argv[i]);
    if (argument == nullptr || PyList_Append(arguments, argument) != 0) {
      Py_XDECREF(argument);
      Py_DECREF(arguments);
      return PyErr_Print();
    }
    Py_DECREF(argument);
  }
  if (PySys_SetObject("argv", arguments) != 0) PyErr_Print();
  Py_DECREF(arguments);
}

}  // namespace

void report_failure(int code, const char* text) {
  std::string message = platform::error_text(code);
  // The system's texts end in a line break on the platform this message box
  // came from; keep the launcher's text on a line of its own here too.
  if (!message.empty()) message += '\n';
  message += text;
  if (message.size() > kMessageLimit) message.resize(kMessageLimit);
  platform::show_error_dialog(message);
}

void strip_carriage_returns(char* text) {
  char* read = text;
  char* write = text;
  while (*read != '\0') {
    if (*read == '\r') {
      ++read;
      if (*read == '\0') break;  // a trailing CR: nothing follows it to keep
    }
    *write++ = *read++;
  }
  *write = '\0';
}

int run_archive_script(const char* entry_name) {
  HeapBuffer text;
  if (!read_archive_entry(state.view, state.index, entry_name, text)) {
    if (!PyErr_Occurred()) PyErr_Format(PyExc_OSError, "cannot extract archive entry '%s'", entry_name);
    PyErr_Print();
    return kStatusFailure;
  }
  std::size_t length = text.length;
  if (!text.grow(length + 2)) {
    report_failure(0, "Not enough memory");
    return kStatusFailure;
  }
  text.data()[length] = '\n';
  text.data()[length + 1] = '\0';
  char* source = reinterpret_cast<char*>(text.data());
  strip_carriage_returns(source);

  // As PyRun_SimpleString, but tracebacks name the entry instead of "<string>".
  PyObject* main_module = PyImport_AddModule("__main__");  // borrowed
  PyObject* globals = main_module != nullptr ? PyModule_GetDict(main_module) : nullptr;
  PyObject* code = globals != nullptr ? Py_CompileString(source, entry_name, Py_file_input) : nullptr;
  PyObject* result = code != nullptr ? PyEval_EvalCode(code, globals, globals) : nullptr;
  const bool raised = result == nullptr;
  if (raised) PyErr_Print();  // a SystemExit ends the process here
  Py_XDECREF(result);
  Py_XDECREF(code);
  return raised ? kStatusScriptError : kStatusOk;
}

int bootstrap_launcher() {
  state.module_path = platform::module_path();
  if (state.module_path.empty()) {
    report_failure(platform::last_error(), "Retrieving module name");
    return kStatusFailure;
  }
  state.directory = platform::directory_of(state.module_path);
  if (!open_archive_view(state.module_path.c_str(), state.view)) {
    report_failure(platform::last_error(), "Opening archive");
    return kStatusFailure;
  }
  if (!find_script_info(state.view, state.info)) {
    report_failure(0, "Could not get Script info\n");
    shutdown_launcher();
    return kStatusFailure;
  }
  // Without them the interpreter cannot start; its own failure report
  // then names the missing codec.
  state.startup_modules.load(state.view, state.info.optimize);
  if (!initialise_interpreter()) {
    close_archive_view(state.view);
    return kStatusFailure;
  }

  // Start-up makes long-lived objects only (the index, the import
  // machinery): collections while it runs would find no garbage.
  PyGC_Disable();
  state.index = build_archive_index(state.view);
  bind_archive(&state.view, state.index, state.info.optimize);
  set_search_path();
  if (!import_archive_module("imputil")) PyErr_Print();
  if (PyRun_SimpleString("import imputil") != 0) PyErr_Clear();
  if (register_get_code() != 0) PyErr_Print();
  // A bootstrap script that raised has had its traceback printed; start-up
  // still goes on to the entry script.
  const int status = run_archive_script(kBootstrapScript);
  PyGC_Enable();
  return status == kStatusScriptError ? kStatusOk : status;
}

int run_entry_script(int argc, char** argv) {
  set_arguments(argc, argv);
  int status = run_archive_script(kEntryScript);
  shutdown_launcher();
  return status;
}

void shutdown_launcher() {
  if (Py_IsInitialized()) {
    // Exit handlers may still import from the archive, so the index stays
    // bound until the interpreter is gone; it is not released, since its
    // memory belongs to the finalised interpreter.
    Py_FinalizeEx();
    bind_archive(nullptr, nullptr, 0);
    state.index = nullptr;
  }
  close_archive_view(state.view);
}

}  // namespace qorl
