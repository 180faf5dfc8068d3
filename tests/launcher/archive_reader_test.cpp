// The appended-archive reader on payloads built byte by byte, intact and
// damaged. The sanitizer build runs these too: a damaged payload must fail
// cleanly, never read outside the file.
#include <Python.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "launcher/archive.h"
#include "launcher/startup.h"
#include "platform/platform.h"
#include "zip_builder.h"

namespace qorl {
namespace {

using test::build_payload;
using test::BuiltPayload;
using test::put_u16;
using test::put_u32;
using test::ZipEntry;

// Starts the interpreter once before any test, because the index is a Python dict and lookup
// failures are reported as Python exceptions. The 0 argument keeps Python from installing its
// signal handlers.
class PythonEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { Py_InitializeEx(0); }
};
// Registration runs during static initialisation, and gtest takes ownership of the environment
// object.
const auto* const python_environment = ::testing::AddGlobalTestEnvironment(new PythonEnvironment);

// The file's bytes in a heap block of exactly their size, so that the
// sanitizer catches a read one byte past the end.
class ExactFile {
 public:
  // A length below bytes.size() keeps only that prefix, which is how the truncation tests cut a
  // payload, so length must not exceed bytes.size(). A zero length still allocates one byte so the
  // view has a real base, but its size stays 0.
  explicit ExactFile(const std::vector<unsigned char>& bytes, std::size_t length)
      : data_(new unsigned char[length == 0 ? 1 : length]), length_(length) {
    if (length > 0) std::memcpy(data_.get(), bytes.data(), length);
  }
  explicit ExactFile(const std::vector<unsigned char>& bytes) : ExactFile(bytes, bytes.size()) {}
  // The view borrows the block, so it is valid only while this ExactFile lives.
  ArchiveView view() const {
    ArchiveView view;
    view.base = data_.get();
    view.size = static_cast<std::int64_t>(length_);
    return view;
  }

 private:
  std::unique_ptr<unsigned char[]> data_;
  std::size_t length_;
};

// Owns one reference and drops it on scope exit. Py_XDECREF lets it hold the null that
// build_archive_index returns for a damaged directory.
struct PyRef {
  explicit PyRef(PyObject* object) : object(object) {}
  ~PyRef() { Py_XDECREF(object); }
  PyObject* object;
};

// Uses the buffer's length rather than a terminator, so entries holding NUL bytes, such as
// raw.bin, compare whole.
std::string text_of(const HeapBuffer& buffer) {
  return std::string(reinterpret_cast<const char*>(buffer.data()), buffer.length);
}

// Reads one entry through a freshly built index; "" with ok=false on failure.
std::string read_entry(const BuiltPayload& payload, const char* name, bool& ok) {
  ExactFile file(payload.bytes);
  PyRef index(build_archive_index(file.view()));
  HeapBuffer buffer;
  // A null index from a damaged directory is passed on as it is. As tested below, a lookup through
  // a null index fails with KeyError.
  ok = read_archive_entry(file.view(), index.object, name, buffer);
  return ok ? text_of(buffer) : std::string();
}

// Covers a small script, a 5000-line text, a stored blob with NUL, CR and LF, and empty files both
// stored (method 0) and deflated (method 8). Damage cases below address entries by position, so
// index 1 must stay the large text and index 2 the stored blob.
std::vector<ZipEntry> sample_entries() {
  std::string big;
  for (int i = 0; i < 5000; ++i) big += "line " + std::to_string(i) + "\n";
  return {{"Scripts.zembra/support.py", "print('bootstrap')\n"},
          {"json/decoder.pyo", big},
          {"raw.bin", std::string("\0\1\2stored\r\n", 11), 0},
          {"empty.txt", "", 0},
          {"empty-deflated.txt", "", 8}};
}

TEST(ScriptInfo, ReadsTheWordsBeforeTheArchive) {
  // 2 and -3 become the two words written just before the marker word, and -3 is stored as its
  // 32-bit two's complement.
  BuiltPayload payload = build_payload(sample_entries(), 2, -3);
  ExactFile file(payload.bytes);
  ScriptInfo info;
  ASSERT_EQ(find_script_info(file.view(), info), 1);
  EXPECT_EQ(info.optimize, 2);
  EXPECT_EQ(info.verbose, -3);  // signed words
  EXPECT_EQ(info.area_position, static_cast<std::int64_t>(payload.archive_start) - 16);
}

TEST(ScriptInfo, RejectsAWrongMarkerOrAnAreaOutsideTheFile) {
  struct Case {
    const char* what;
    void (*damage)(BuiltPayload&);
  } cases[] = {
      {"wrong marker", [](BuiltPayload& p) { put_u32(p.bytes, p.archive_start - 4, 0x0BAD3BAE); }},
      {"directory offset before the file",
       [](BuiltPayload& p) {
         // The directory offset field sits 6 bytes before the end. Setting it to the file size
         // claims a directory further from the archive start than the end record itself, so the
         // implied start lies before byte 0.
         put_u32(p.bytes, p.bytes.size() - 6, static_cast<std::uint32_t>(p.bytes.size()));
       }},
      {"directory size larger than the file",
       [](BuiltPayload& p) { put_u32(p.bytes, p.bytes.size() - 10, 0xFFFFFFF0u); }},
      {"area would start at -4",
       [](BuiltPayload& p) {
         // The directory still begins at directory_position, so an offset of directory_position -
         // 12 puts the archive start at byte 12, and the area 16 bytes before it at -4.
         put_u32(p.bytes, p.bytes.size() - 6, static_cast<std::uint32_t>(p.directory_position - 12));
       }},
  };
  for (const Case& c : cases) {
    BuiltPayload payload = build_payload(sample_entries());
    c.damage(payload);
    ExactFile file(payload.bytes);
    ScriptInfo info;
    EXPECT_EQ(find_script_info(file.view(), info), 0) << c.what;
  }
  BuiltPayload payload = build_payload(sample_entries());
  // 22 bytes is the size of the end record build_payload writes, so every shorter prefix, the
  // empty file included, lacks one.
  for (std::size_t length = 0; length < 22; ++length) {
    ExactFile file(payload.bytes, length);
    ScriptInfo info;
    EXPECT_EQ(find_script_info(file.view(), info), 0) << length;
  }
}

TEST(ArchiveIndex, KeysAreBackslashNamesMappedToCentralRecords) {
  BuiltPayload payload = build_payload(sample_entries());
  ExactFile file(payload.bytes);
  PyRef index(build_archive_index(file.view()));
  ASSERT_NE(index.object, nullptr);
  EXPECT_EQ(PyDict_Size(index.object), 5);
  // Slashes in stored names become backslashes in keys. Each value is the central record's
  // absolute position in the file, as recorded in payload.central_records.
  PyObject* record = PyDict_GetItemString(index.object, "Scripts.zembra\\support.py");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(PyLong_AsLongLong(record), static_cast<long long>(payload.central_records[0]));
  // The original slash spelling is not a key.
  EXPECT_EQ(PyDict_GetItemString(index.object, "Scripts.zembra/support.py"), nullptr);
}

TEST(ArchiveIndex, MissingNameSetsKeyErrorWithTheName) {
  BuiltPayload payload = build_payload(sample_entries());
  ExactFile file(payload.bytes);
  PyRef index(build_archive_index(file.view()));
  // The same error is expected whether the index is real or null.
  for (PyObject* used_index : {index.object, static_cast<PyObject*>(nullptr)}) {
    HeapBuffer buffer;
    EXPECT_FALSE(read_archive_entry(file.view(), used_index, "Scripts.zembra/support.py", buffer));
    ASSERT_TRUE(PyErr_ExceptionMatches(PyExc_KeyError));
    PyObject *type, *value, *traceback;
    // Fetching and normalising yields an exception instance whose args can be read. The three
    // references taken here are released at the end of the loop body.
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    PyRef args(PyObject_GetAttrString(value, "args"));
    ASSERT_EQ(PyTuple_Size(args.object), 1);
    // The KeyError carries the name as the caller spelled it, slashes included.
    EXPECT_STREQ(PyUnicode_AsUTF8(PyTuple_GetItem(args.object, 0)), "Scripts.zembra/support.py");
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
  }
}

TEST(ArchiveIndex, LaterRecordOfTheSameNameWinsAndLongNamesAreKeptWhole) {
  std::string long_name(300, 'n');
  long_name += "/tail.pyo";
  // dup.txt is the first and third entry, and the long name is 309 characters.
  BuiltPayload payload = build_payload({{"dup.txt", "first"}, {long_name, "long"}, {"dup.txt", "second"}});
  bool ok = false;
  // The index keeps the later record, so the first dup.txt cannot be reached by name.
  EXPECT_EQ(read_entry(payload, "dup.txt", ok), "second");
  EXPECT_TRUE(ok);
  std::string key(300, 'n');
  key += "\\tail.pyo";
  EXPECT_EQ(read_entry(payload, key.c_str(), ok), "long");
  EXPECT_TRUE(ok);
  ExactFile file(payload.bytes);
  // find_entry_record agrees with the index: it returns the position of the last matching central
  // record, and -1 when none matches.
  EXPECT_EQ(find_entry_record(file.view(), "dup.txt"), static_cast<std::int64_t>(payload.central_records[2]));
  EXPECT_EQ(find_entry_record(file.view(), key), static_cast<std::int64_t>(payload.central_records[1]));
  EXPECT_EQ(find_entry_record(file.view(), "absent"), -1);
}

TEST(ArchiveIndex, EntryCountOfZeroOrBelowGivesAnEmptyIndex) {
  // The total-entries field lies 12 bytes from the end. 0x8000 and 0xFFFF have the top bit set,
  // which the test's name counts as below zero.
  for (std::uint16_t count : {0, 0x8000, 0xFFFF}) {
    BuiltPayload payload = build_payload(sample_entries());
    put_u16(payload.bytes, payload.bytes.size() - 12, count);
    ExactFile file(payload.bytes);
    PyRef index(build_archive_index(file.view()));
    ASSERT_NE(index.object, nullptr) << count;
    EXPECT_EQ(PyDict_Size(index.object), 0) << count;
    bool ok = true;
    // read_entry builds its own index from the same bytes, so the key is missing there too. The
    // KeyError it leaves is cleared below before the next count.
    read_entry(payload, "Scripts.zembra\\support.py", ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(PyErr_ExceptionMatches(PyExc_KeyError));
    PyErr_Clear();
  }
}

// Each case breaks one field of the directory, the first local headers or the end record. The
// index must come back null with no Python error left set.
TEST(ArchiveIndex, DamagedDirectoryGivesNoIndexAndNoException) {
  struct Case {
    const char* what;
    void (*damage)(BuiltPayload&);
  } cases[] = {
      {"end record signature", [](BuiltPayload& p) { put_u32(p.bytes, p.bytes.size() - 22, 0x06054B51); }},
      {"second central record signature", [](BuiltPayload& p) { put_u32(p.bytes, p.central_records[1], 0); }},
      {"local header signature", [](BuiltPayload& p) { put_u32(p.bytes, p.local_headers[2], 0x04034B51); }},
      {"name length past the end",
       [](BuiltPayload& p) { put_u16(p.bytes, p.central_records.back() + 28, 0x7FFF); }},
      {"comment length past the end",
       [](BuiltPayload& p) { put_u16(p.bytes, p.central_records.back() + 32, 0x7000); }},
      {"negative name length", [](BuiltPayload& p) { put_u16(p.bytes, p.central_records[0] + 28, 0x8001); }},
      {"local header offset past the end",
       [](BuiltPayload& p) { put_u32(p.bytes, p.central_records[1] + 42, 0x7FFFFFF0); }},
      {"local header offset in the last 29 bytes",
       [](BuiltPayload& p) {
         // The offset counts from the archive start, so this places a local header 10 bytes before
         // the end of the file, too close for its 30-byte fixed part.
         put_u32(p.bytes, p.central_records[1] + 42,
                 static_cast<std::uint32_t>(p.bytes.size() - p.archive_start - 10));
       }},
      {"more entries than records",
       [](BuiltPayload& p) {
         // Claims 40 more entries than there are records, so walking the count runs past the
         // directory.
         put_u16(p.bytes, p.bytes.size() - 12, static_cast<std::uint16_t>(p.central_records.size() + 40));
       }},
  };
  for (const Case& c : cases) {
    BuiltPayload payload = build_payload(sample_entries());
    c.damage(payload);
    ExactFile file(payload.bytes);
    PyObject* index = build_archive_index(file.view());
    EXPECT_EQ(index, nullptr) << c.what;
    EXPECT_FALSE(PyErr_Occurred()) << c.what;
    Py_XDECREF(index);
  }
}

// Names are converted to the backslash keys the index uses. Content and length are both compared,
// so a short read or extra bytes would show.
TEST(ReadArchiveEntry, ReturnsStoredAndDeflatedEntriesByteForByte) {
  std::vector<ZipEntry> entries = sample_entries();
  BuiltPayload payload = build_payload(entries);
  ExactFile file(payload.bytes);
  PyRef index(build_archive_index(file.view()));
  for (const ZipEntry& entry : entries) {
    std::string name = entry.name;
    to_backslashes(name);
    HeapBuffer buffer;
    ASSERT_TRUE(read_archive_entry(file.view(), index.object, name.c_str(), buffer)) << name;
    EXPECT_EQ(text_of(buffer), entry.data) << name;
    EXPECT_EQ(buffer.length, entry.data.size()) << name;
  }
}

TEST(ReadArchiveEntry, DataFollowsTheLocalHeaderAndSizesComeFromTheCentralRecord) {
  // The 13-byte extra appears only in the local header and the comment only in the central record,
  // so the data start must come from the local header's own lengths.
  ZipEntry extra_in_local{"a.txt", "local extra differs"};
  extra_in_local.local_extra = std::string(13, 'x');
  extra_in_local.comment = "a comment";
  // With the descriptor flag, build_payload writes zero CRC and sizes into the local header, so
  // correct reads need the sizes from the central record.
  ZipEntry descriptor{"b.txt", "written with a data descriptor", 8};
  descriptor.data_descriptor = true;
  ZipEntry stored_descriptor{"c.txt", "stored, descriptor", 0};
  stored_descriptor.data_descriptor = true;
  BuiltPayload payload = build_payload({extra_in_local, descriptor, stored_descriptor});
  bool ok = false;
  EXPECT_EQ(read_entry(payload, "a.txt", ok), extra_in_local.data);
  EXPECT_EQ(read_entry(payload, "b.txt", ok), descriptor.data);
  EXPECT_EQ(read_entry(payload, "c.txt", ok), stored_descriptor.data);
  // ok reflects only the last read, and the first two are checked by content alone.
  EXPECT_TRUE(ok);
}

// Every case damages entry 1, json/decoder.pyo. Its read must fail with no Python error set, while
// entry 0 still reads through the same index.
TEST(ReadArchiveEntry, DamagedEntryFailsAloneWithoutException) {
  struct Case {
    const char* what;
    void (*damage)(BuiltPayload&);
  } cases[] = {
      // Block type 3 is reserved: the inflater stops at once.
      {"deflate stream", [](BuiltPayload& p) { p.bytes[p.data_positions[1]] = 0x07; }},
      {"truncated deflate stream",
       [](BuiltPayload& p) {
         // Halves the central compressed size at +20, so the inflater runs out of input before the
         // stream ends.
         put_u32(p.bytes, p.central_records[1] + 20, static_cast<std::uint32_t>(p.compressed_sizes[1] / 2));
       }},
      {"compressed size past the end",
       [](BuiltPayload& p) { put_u32(p.bytes, p.central_records[1] + 20, 0x7FFFFFFF); }},
      {"uncompressed size larger than the data",
       [](BuiltPayload& p) { put_u32(p.bytes, p.central_records[1] + 24, 48891); }},
      {"uncompressed size smaller than the data",
       [](BuiltPayload& p) { put_u32(p.bytes, p.central_records[1] + 24, 100); }},
      {"absurd uncompressed size",
       [](BuiltPayload& p) { put_u32(p.bytes, p.central_records[1] + 24, 0xFFFFFFFF); }},
      {"unknown method", [](BuiltPayload& p) { put_u16(p.bytes, p.local_headers[1] + 8, 12); }},
      {"local extra length past the end",
       [](BuiltPayload& p) { put_u16(p.bytes, p.local_headers[1] + 28, 0x7FFF); }},
      {"negative local name length",
       [](BuiltPayload& p) { put_u16(p.bytes, p.local_headers[1] + 26, 0xFFFF); }},
  };
  std::vector<ZipEntry> entries = sample_entries();
  for (const Case& c : cases) {
    BuiltPayload payload = build_payload(entries);
    c.damage(payload);
    ExactFile file(payload.bytes);
    PyRef index(build_archive_index(file.view()));
    ASSERT_NE(index.object, nullptr) << c.what;
    HeapBuffer buffer;
    EXPECT_FALSE(read_archive_entry(file.view(), index.object, "json\\decoder.pyo", buffer)) << c.what;
    EXPECT_FALSE(PyErr_Occurred()) << c.what;
    ASSERT_TRUE(read_archive_entry(file.view(), index.object, "Scripts.zembra\\support.py", buffer))
        << c.what;
    EXPECT_EQ(text_of(buffer), entries[0].data) << c.what;
  }
  BuiltPayload payload = build_payload(entries);
  put_u32(payload.bytes, payload.central_records[2] + 24, 0x7FFFFFFF);  // stored entry longer than the file
  bool ok = true;
  read_entry(payload, "raw.bin", ok);
  EXPECT_FALSE(ok);
}

// Cuts the payload at every length from 0 upward. A read may fail at any cut, but any read that
// succeeds must return exactly the original bytes.
TEST(ReadArchiveEntry, EveryTruncationFailsOrReadsTheOriginalBytes) {
  std::vector<ZipEntry> entries = sample_entries();
  BuiltPayload payload = build_payload(entries);
  for (std::size_t length = 0; length < payload.bytes.size(); ++length) {
    ExactFile file(payload.bytes, length);
    ScriptInfo info;
    // The result is ignored, and the call runs only so the sanitizer checks it on every prefix.
    find_script_info(file.view(), info);
    PyRef index(build_archive_index(file.view()));
    for (const ZipEntry& entry : entries) {
      std::string name = entry.name;
      to_backslashes(name);
      HeapBuffer buffer;
      if (read_archive_entry(file.view(), index.object, name.c_str(), buffer)) {
        ASSERT_EQ(text_of(buffer), entry.data) << length;
      }
      // A null index or a missing key leaves a KeyError set. Clearing it keeps that error out of
      // the next iteration's checks.
      PyErr_Clear();
    }
  }
}

TEST(ReadArchiveEntry, EveryChangedHeaderByteIsReadSafely) {
  // The sanitizer is the judge here: whatever a header byte becomes, the
  // reader stays inside the file. Untouched entries before the change keep
  // their content.
  std::vector<ZipEntry> entries = {
      {"a.txt", "alpha alpha alpha"}, {"b/c.pyo", "beta", 0}, {"d.txt", "delta delta"}};
  BuiltPayload payload = build_payload(entries);
  // Bytes from directory_position on are the central records and the end record. Each byte takes
  // four values, including ones with the top bit set.
  for (std::size_t at = payload.directory_position; at < payload.bytes.size(); ++at) {
    for (unsigned char value : {0x00, 0x7F, 0x80, 0xFF}) {
      std::vector<unsigned char> bytes = payload.bytes;
      bytes[at] = value;
      ExactFile file(bytes);
      ScriptInfo info;
      find_script_info(file.view(), info);
      PyRef index(build_archive_index(file.view()));
      if (index.object == nullptr) continue;
      HeapBuffer buffer;
      // Changes at or after the second central record leave a.txt's local header and central
      // record intact, so a.txt must read unchanged if it reads at all. Earlier changes may alter
      // its own record.
      if (at >= payload.central_records[1] &&
          read_archive_entry(file.view(), index.object, "a.txt", buffer)) {
        EXPECT_EQ(text_of(buffer), "alpha alpha alpha") << at;
      }
      PyErr_Clear();
      // These reads only exercise the reader, so their results go unchecked.
      for (const char* name : {"b\\c.pyo", "d.txt"}) {
        read_archive_entry(file.view(), index.object, name, buffer);
        PyErr_Clear();
      }
    }
  }
}

// The expected outputs fix the rule: a CR is dropped and the character after it is copied as is,
// even another CR. So four CRs before LF leave two, and three CRs before x leave one.
TEST(Text, StripCarriageReturns) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a\r\nb\r\n", "a\nb\n"}, {"a\rb", "ab"}, {"\r\r\r\r\n", "\r\r\n"}, {"\r\r\rx", "\rx"},
      {"no cr\n", "no cr\n"},   {"", ""},       {"tail\r", "tail"},       {"\r", ""},
  };
  for (const Case& c : cases) {
    std::string text = c.in;
    // Works in place on the string's own buffer. The empty case passes a pointer to the
    // terminator.
    strip_carriage_returns(&text[0]);
    EXPECT_STREQ(text.c_str(), c.out) << c.in;
  }
}

TEST(Text, ToBackslashesAndDirectoryOf) {
  char name[] = "a/b/c.pyo";
  to_backslashes(name);
  EXPECT_STREQ(name, "a\\b\\c.pyo");
  // The root keeps its slash, only the final separator of "/a/b/" is removed, and quotes,
  // semicolons and brackets pass through untouched.
  EXPECT_EQ(platform::directory_of("/qorl"), "/");
  EXPECT_EQ(platform::directory_of("/opt/it's; [x]/qorl"), "/opt/it's; [x]");
  EXPECT_EQ(platform::directory_of("/a/b/"), "/a/b");
}

}  // namespace
}  // namespace qorl
