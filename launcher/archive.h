// The payload appended to the executable: a 12-byte ScriptInfo record, then a
// zip archive whose end record is the file's last 22 bytes. Every offset and
// length read from the file is checked against the mapping before use, so a
// damaged payload yields a failure, never a read outside the mapping.
#pragma once

#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/heap_buffer.h"

namespace qorl {

constexpr std::uint32_t SCRIPT_INFO_MARKER = 0x0BAD3BADu;

struct ArchiveView {
  const unsigned char* base = nullptr;
  std::int64_t size = 0;
};

struct ScriptInfo {
  std::int32_t optimize = 0;
  std::int32_t verbose = 0;
  std::int64_t area_position = 0;  // file offset of the 16-byte area (archive start - 16)
};

// Maps the whole file read-only. False on failure; the reason stays in
// platform::last_error().
bool open_archive_view(const char* path, ArchiveView& view);
void close_archive_view(ArchiveView& view);

// 1 and the record's words when the area lies inside the file and carries the
// marker, else 0.
int find_script_info(const ArchiveView& view, ScriptInfo& info);

// A new dictionary: entry name (backslash form) -> file offset of its central
// directory record; nullptr (no exception set) when the directory is damaged.
// Needs the interpreter.
PyObject* build_archive_index(const ArchiveView& view);

// The file offset of the central record for one name (backslash form),
// without the interpreter: walks the directory. -1 when absent or damaged.
std::int64_t find_entry_record(const ArchiveView& view, const std::string& name);

// Looks the name up in the index and extracts it. A missing name (or no index)
// sets KeyError(name) and fails; an entry that cannot be extracted fails with
// no exception set.
bool read_archive_entry(const ArchiveView& view, PyObject* index, const char* name, HeapBuffer& out);

bool extract_entry(const ArchiveView& view, std::int64_t record_offset, HeapBuffer& out);

// Stored (0) or raw deflate (8) data at a file offset; the buffer holds
// uncompressed_size bytes plus one spare byte.
bool decompress_entry(const ArchiveView& view, std::int64_t data_position, int method,
                      std::uint32_t compressed_size, std::uint32_t uncompressed_size, HeapBuffer& out);

void to_backslashes(char* name);
void to_backslashes(std::string& name);

}  // namespace qorl
