// The two native ways into the archive that exist before any import hook:
// get_code (a built-in function in the "__main__" namespace) and the native
// import of one compiled module.
#pragma once

#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/archive.h"

namespace qorl {

// The archive that get_code and import_archive_module read. The view and
// the index must stay alive while the interpreter runs.
void bind_archive(const ArchiveView* view, PyObject* index, std::int32_t optimize);

// "name.pyo" when optimize is non-zero, else "name.pyc".
std::string compiled_entry_name(const char* module_name, std::int32_t optimize);

// A compiled-module entry: the interpreter's magic number, a time stamp, then
// the marshalled code. True when the entry is that long and its magic number
// is the one of the interpreter this launcher embeds (known without it
// running).
constexpr std::size_t kCompiledHeaderSize = 8;
bool has_interpreter_magic(const HeapBuffer& entry);

// Reads "<name>.pyo"/"<name>.pyc", checks its 8-byte header (magic number,
// time stamp), unmarshals the code and runs it as module `name`. 1 on success;
// 0 with the interpreter's exception pending otherwise (KeyError for a
// missing entry).
int import_archive_module(const char* name);

// Adds get_code(name) -> bytes to the "__main__" namespace. 0 on success.
int register_get_code();

}  // namespace qorl
