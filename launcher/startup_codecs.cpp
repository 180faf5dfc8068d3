/*
 * Pulls the compiled codec modules that the interpreter imports during start-up out of the archive
 * and turns them into a frozen-module table. load extracts every entry first, keeping each name
 * and buffer. Only then does it build one table record per module, pointing into them, and close
 * the table with a zeroed terminator. The table borrows from names_ and buffers_, so load must
 * have succeeded before table() is given to the interpreter.
 */
#include "launcher/startup_codecs.h"

#include <climits>
#include <cstring>

#include "launcher/get_code.h"

namespace qorl {

namespace {

struct StartupModule {
  const char* name;
  const char* entry;  // without the compiled suffix
  bool is_package;
};

// UTF-8 mode fixes the file-system and standard-stream encodings, so these are
// all the interpreter imports on its own before the bootstrap script runs.
constexpr StartupModule kStartupModules[] = {
    {"encodings", "encodings\\__init__", true},
    {"encodings.aliases", "encodings\\aliases", false},
    {"encodings.utf_8", "encodings\\utf_8", false},
};

}  // namespace

bool StartupModules::load(const ArchiveView& view, std::int32_t optimize) {
  names_.clear();
  buffers_.clear();
  entries_.clear();
  for (const StartupModule& module : kStartupModules) {
    std::string entry_name = compiled_entry_name(module.entry, optimize);
    std::int64_t record = find_entry_record(view, entry_name);
    auto buffer = std::make_unique<HeapBuffer>();
    // entry.size is an int, so a body longer than INT_MAX after the header is refused here.
    if (record < 0 || !extract_entry(view, record, *buffer) || !has_interpreter_magic(*buffer) ||
        buffer->length - kCompiledHeaderSize > static_cast<std::size_t>(INT_MAX))
      return false;
    names_.emplace_back(module.name);
    buffers_.push_back(std::move(buffer));
  }
  // This runs only after every name is stored, because growing names_ may move its strings and
  // leave earlier c_str() pointers stale.
  for (std::size_t i = 0; i < names_.size(); ++i) {
    struct _frozen entry;
    std::memset(&entry, 0, sizeof entry);
    entry.name = names_[i].c_str();
    entry.code = buffers_[i]->data() + kCompiledHeaderSize;
    entry.size = static_cast<int>(buffers_[i]->length - kCompiledHeaderSize);
    entry.is_package = kStartupModules[i].is_package ? 1 : 0;
    entries_.push_back(entry);
  }
  struct _frozen end;
  std::memset(&end, 0, sizeof end);
  entries_.push_back(end);
  return true;
}

}  // namespace qorl
