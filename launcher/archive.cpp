/*
 * Reads a zip archive appended to a memory-mapped file and hands its entries out as heap buffers.
 * locate_directory derives every position from the file's last 22 bytes. walk_directory checks
 * each central record before visiting it, and build_archive_index and find_entry_record both use
 * it to map backslash-form names to record offsets, where a later duplicate replaces an earlier
 * one. extract_entry turns such an offset into a data position through the local header, and
 * decompress_entry copies or inflates the data. ZLIB_CONST must precede the zlib header so that
 * next_in may point into the read-only mapping.
 */
#define ZLIB_CONST
#include "launcher/archive.h"

#include <zlib.h>

#include <cstring>

#include "platform/platform.h"

namespace qorl {

namespace {

// These are the fixed sizes and signatures of the zip end record, central record and local header;
// the script info area is the 16 bytes just before the archive.
constexpr std::int64_t kEndRecordSize = 22;
constexpr std::int64_t kCentralRecordSize = 46;
constexpr std::int64_t kLocalHeaderSize = 30;
constexpr std::int64_t kScriptInfoAreaSize = 16;
constexpr std::uint32_t kEndSignature = 0x06054B50u;
constexpr std::uint32_t kCentralSignature = 0x02014B50u;
constexpr std::uint32_t kLocalSignature = 0x04034B50u;
// No deflate stream expands by more than this factor (plus a little for the
// smallest streams); a record that claims more is damaged.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

// Comparing length with size - position avoids the overflow that position + length could reach; a
// zero length at position == size passes.
bool inside(const ArchiveView& view, std::int64_t position, std::int64_t length) {
  return position >= 0 && length >= 0 && position <= view.size && length <= view.size - position;
}

// Zip stores its fields little-endian; read_s16 sign-extends, so a 16-bit field of 0x8000 or more
// comes back negative.
std::uint32_t read_u32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::int32_t read_s32(const unsigned char* p) { return static_cast<std::int32_t>(read_u32(p)); }

std::int16_t read_s16(const unsigned char* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

// archive_start is the file offset that the archive's own offsets count from.
struct DirectoryLocation {
  std::int64_t archive_start = 0;
  std::int64_t directory_position = 0;
  const unsigned char* end_record = nullptr;
};

// Derives the archive start and the central directory's position from the
// end record. The positions are not yet checked against the file.
bool locate_directory(const ArchiveView& view, DirectoryLocation& where) {
  // Fewer than 22 bytes cannot hold an end record.
  if (view.base == nullptr || view.size < kEndRecordSize) return false;
  where.end_record = view.base + view.size - kEndRecordSize;
  // The directory is taken to end where the end record begins: with a 1000-byte file, size 100 and
  // offset 50, it starts at 1000 - 22 - 100 = 878, and the archive starts at 878 - 50 = 828.
  std::int64_t directory_size = read_u32(where.end_record + 12);
  std::int64_t directory_offset = read_u32(where.end_record + 16);
  where.directory_position = view.size - kEndRecordSize - directory_size;
  where.archive_start = where.directory_position - directory_offset;
  // A damaged record can give negative positions here; every use goes through inside(), which
  // rejects them.
  return true;
}

// Calls visit(name, name_length, record_offset) for each central record, in
// order, after checking that the record, its variable fields and its local
// header lie inside the file and carry their signatures. visit returns false
// to stop early. False when the directory is damaged.
template <typename Visit>
bool walk_directory(const ArchiveView& view, Visit visit) {
  DirectoryLocation where;
  if (!locate_directory(view, where)) return false;
  if (read_u32(where.end_record) != kEndSignature) return false;
  // The end record's total-entries field.
  int count = read_s16(where.end_record + 10);
  std::int64_t record = where.directory_position;
  for (int i = 0; i < count; ++i) {
    // Each record's fixed part is bounds-checked before any field is read from it.
    if (!inside(view, record, kCentralRecordSize)) return false;
    const unsigned char* header = view.base + record;
    if (read_u32(header) != kCentralSignature) return false;
    std::int64_t name_length = read_s16(header + 28);
    std::int64_t extra_length = read_s16(header + 30);
    std::int64_t comment_length = read_s16(header + 32);
    std::int64_t variable_length = name_length + extra_length + comment_length;
    if (name_length < 0 || extra_length < 0 || comment_length < 0) return false;
    if (!inside(view, record + kCentralRecordSize, variable_length)) return false;
    // Local header offsets count from the archive start, not from the file's start.
    std::int64_t local = where.archive_start + read_u32(header + 42);
    if (!inside(view, local, kLocalHeaderSize) || read_u32(view.base + local) != kLocalSignature)
      return false;
    // The name points into the mapping and has no terminator, so visit must use the length; a
    // false return ends the walk as a success, and the caller tells a stop from damage through its
    // own state.
    if (!visit(reinterpret_cast<const char*>(header + kCentralRecordSize),
               static_cast<std::size_t>(name_length), record))
      return true;
    // Records lie back to back: a 46-byte fixed part with a 10-byte name and no extra field or
    // comment puts the next record at record + 56.
    record += kCentralRecordSize + variable_length;
  }
  return true;
}

PyObject* index_key(const char* name, std::size_t length) {
  // Any byte sequence maps to exactly one key, so no name is refused.
  return PyUnicode_DecodeUTF8(name, static_cast<Py_ssize_t>(length), "surrogateescape");
}

}  // namespace

// close_archive_view rebuilds the MappedFile from base and size, so the view must be left as set
// here until then.
bool open_archive_view(const char* path, ArchiveView& view) {
  platform::MappedFile file;
  if (!platform::map_read_only(path, file)) return false;
  view.base = file.base;
  view.size = static_cast<std::int64_t>(file.size);
  return true;
}

// Unmaps, then leaves the view empty (null base, zero size).
void close_archive_view(ArchiveView& view) {
  platform::MappedFile file;
  file.base = view.base;
  file.size = static_cast<std::size_t>(view.size);
  platform::unmap(file);
  view = ArchiveView();
}

// The area is the 16 bytes right before the archive start, so with the archive at 828 it spans 812
// to 827; only the words at +4, +8 and +12 are read.
int find_script_info(const ArchiveView& view, ScriptInfo& info) {
  DirectoryLocation where;
  if (!locate_directory(view, where)) return 0;
  std::int64_t area = where.archive_start - kScriptInfoAreaSize;
  if (!inside(view, area, kScriptInfoAreaSize)) return 0;
  const unsigned char* words = view.base + area;
  if (read_u32(words + 12) != SCRIPT_INFO_MARKER) return 0;
  info.optimize = read_s32(words + 4);
  info.verbose = read_s32(words + 8);
  info.area_position = area;
  return 1;
}

PyObject* build_archive_index(const ArchiveView& view) {
  PyObject* index = PyDict_New();
  if (index == nullptr) return nullptr;
  bool stored = true;
  // A failed key, value or insertion stops the walk through stored; either that or a damaged
  // directory discards the whole dictionary and any pending exception.
  bool intact = walk_directory(view, [&](const char* name, std::size_t length, std::int64_t record) {
    std::string key_text(name, length);
    to_backslashes(key_text);
    PyObject* key = index_key(key_text.data(), key_text.size());
    PyObject* value = PyLong_FromLongLong(record);
    // PyDict_SetItem takes its own references, so both are released right after; a later entry
    // with the same name overwrites the earlier one.
    stored = key != nullptr && value != nullptr && PyDict_SetItem(index, key, value) == 0;
    Py_XDECREF(key);
    Py_XDECREF(value);
    return stored;
  });
  if (!intact || !stored) {
    Py_DECREF(index);
    PyErr_Clear();
    return nullptr;
  }
  return index;
}

// Matches names as the index does, without the interpreter; every record is visited, so the last
// match wins, as it does in the index.
std::int64_t find_entry_record(const ArchiveView& view, const std::string& name) {
  std::int64_t found = -1;
  std::string candidate;
  bool intact = walk_directory(view, [&](const char* entry, std::size_t length, std::int64_t record) {
    // Only names of equal length are copied and converted; to_backslashes keeps the length.
    if (length == name.size()) {
      candidate.assign(entry, length);
      to_backslashes(candidate);
      if (candidate == name) found = record;  // a later record of the same name wins
    }
    return true;
  });
  return intact ? found : -1;
}

bool read_archive_entry(const ArchiveView& view, PyObject* index, const char* name, HeapBuffer& out) {
  // The key is made as when the index was built, so a lookup matches byte for byte.
  PyObject* key = index_key(name, std::strlen(name));
  if (key == nullptr) return false;
  // The returned reference is borrowed, so record is never released; nullptr with no exception
  // means the key is absent.
  PyObject* record = index != nullptr ? PyDict_GetItemWithError(index, key) : nullptr;
  if (record == nullptr) {
    if (!PyErr_Occurred()) PyErr_SetObject(PyExc_KeyError, key);
    Py_DECREF(key);
    return false;
  }
  Py_DECREF(key);
  // A value that does not convert is reported as a failed extraction with no exception set.
  long long offset = PyLong_AsLongLong(record);
  if (offset == -1 && PyErr_Occurred()) {
    PyErr_Clear();
    return false;
  }
  return extract_entry(view, offset, out);
}

// The record is checked from scratch, so any offset is validated before use, even one that does
// not come from the index.
bool extract_entry(const ArchiveView& view, std::int64_t record_offset, HeapBuffer& out) {
  DirectoryLocation where;
  if (!locate_directory(view, where)) return false;
  if (!inside(view, record_offset, kCentralRecordSize)) return false;
  const unsigned char* header = view.base + record_offset;
  if (read_u32(header) != kCentralSignature) return false;
  std::int64_t local = where.archive_start + read_u32(header + 42);
  if (!inside(view, local, kLocalHeaderSize)) return false;
  const unsigned char* local_header = view.base + local;
  if (read_u32(local_header) != kLocalSignature) return false;
  // The method and the name and extra lengths come from the local header, and the sizes come from
  // the central record.
  int method = read_s16(local_header + 8);
  std::int64_t name_length = read_s16(local_header + 26);
  std::int64_t extra_length = read_s16(local_header + 28);
  if (name_length < 0 || extra_length < 0) return false;
  // With a 10-byte name and a 4-byte extra field, the data starts at local + 30 + 10 + 4.
  std::int64_t data_position = local + kLocalHeaderSize + name_length + extra_length;
  return decompress_entry(view, data_position, method, read_u32(header + 20), read_u32(header + 24), out);
}

bool decompress_entry(const ArchiveView& view, std::int64_t data_position, int method,
                      std::uint32_t compressed_size, std::uint32_t uncompressed_size, HeapBuffer& out) {
  // Emptied first, so every failure leaves the buffer empty.
  out.reset();
  if (method == 8) {
    if (!inside(view, data_position, compressed_size)) return false;
    // Sizes that no deflate stream can reach are refused before allocating: 100 compressed bytes
    // allow at most 100 * 1032 + 64 = 103264.
    if (uncompressed_size > static_cast<std::uint64_t>(compressed_size) * kMaxDeflateRatio + 64) return false;
    if (!out.allocate(static_cast<std::size_t>(uncompressed_size) + 1)) return false;
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    stream.next_in = view.base + data_position;
    stream.avail_in = compressed_size;
    stream.next_out = out.data();
    // avail_out leaves out the spare byte, so inflate never writes it.
    stream.avail_out = uncompressed_size;
    // Negative window bits select raw deflate, with no zlib header or checksum, as zip stores it.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
      out.reset();
      return false;
    }
    // Input and output are given whole, so a single Z_FINISH call must finish the stream.
    int result = inflate(&stream, Z_FINISH);
    // A stream that ends early would leave part of the buffer unwritten.
    bool complete = result == Z_STREAM_END && stream.total_out == uncompressed_size;
    if (inflateEnd(&stream) != Z_OK || !complete) {
      out.reset();
      return false;
    }
  } else if (method == 0) {
    // For stored data, the uncompressed size is also the stored length.
    if (!inside(view, data_position, uncompressed_size)) return false;
    if (!out.allocate(static_cast<std::size_t>(uncompressed_size) + 1)) return false;
    if (uncompressed_size > 0) std::memcpy(out.data(), view.base + data_position, uncompressed_size);
  } else {
    return false;  // only stored and deflated entries are written by the packer
  }
  // length leaves out the spare byte.
  out.length = uncompressed_size;
  return true;
}

// Names are compared in backslash form, the form the index keys use.
void to_backslashes(char* name) {
  for (; *name != '\0'; ++name)
    if (*name == '/') *name = '\\';
}

void to_backslashes(std::string& name) {
  for (char& c : name)
    if (c == '/') c = '\\';
}

}  // namespace qorl
