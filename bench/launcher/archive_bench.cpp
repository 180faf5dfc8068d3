// The archive reader against its references, in one run:
//  - build_archive_index of a 5,000-entry archive vs. Python's zipfile.ZipFile
//    opening the same file (target: at least 10x faster);
//  - read_archive_entry of deflated entries vs. zlib's raw inflate of the same
//    data into a ready buffer, the limit (target: within 1.2x).
#define ZLIB_CONST
#include <Python.h>
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/archive.h"

namespace {

// Holds the state that every benchmark shares: the archive's temporary path, the view and index
// built from it, and the Python reference callable.
struct Fixture {
  std::string path;
  qorl::ArchiveView view;
  PyObject* index = nullptr;
  PyObject* zipfile_open = nullptr;  // a callable: opens the file with zipfile
};

// A 5,000-entry archive of module-sized deflated entries, written by zipfile.
Fixture& fixture() {
  // The static lambda runs once, on the first call, so every benchmark and main's cleanup work on
  // the same archive. Py_InitializeEx(0) starts Python without installing its signal handlers.
  static Fixture f = [] {
    Fixture made;
    Py_InitializeEx(0);
    // mkstemp only reserves a unique name, and the file is closed at once. The script then writes
    // the archive over that path.
    char path_template[] = "/tmp/qorl-bench-archive-XXXXXX";
    int fd = mkstemp(path_template);
    close(fd);
    made.path = path_template;
    // Random(5) fixes the seed, so each entry's body (200 to 3,000 words) is the same on every
    // run. Entry i goes under pkg(i mod 50). The path is given to zipfile_open as a default
    // argument, so the function can be called with no arguments.
    std::string script =
        "import random, zipfile\n"
        "rng = random.Random(5)\n"
        "words = ['def', 'return', 'self', 'import', 'value', 'name', '(', ')', ':', 'x', '1']\n"
        "with zipfile.ZipFile(" +
        std::string("'") + made.path +
        "', 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    for i in range(5000):\n"
        "        body = ' '.join(rng.choice(words) for _ in range(rng.randint(200, 3000)))\n"
        "        z.writestr('pkg%d/module_%d.pyo' % (i % 50, i), body)\n"
        "def zipfile_open(path=" +
        std::string("'") + made.path +
        "'):\n"
        "    zipfile.ZipFile(path).close()\n";
    // The script runs in __main__'s namespace so its function can be fetched by name afterwards. A
    // Python error prints its traceback and aborts.
    PyObject* main_dict = PyModule_GetDict(PyImport_AddModule("__main__"));
    if (PyRun_String(script.c_str(), Py_file_input, main_dict, main_dict) == nullptr) {
      PyErr_Print();
      std::abort();
    }
    // The reference is borrowed and stays valid while __main__'s dictionary keeps the function.
    made.zipfile_open = PyDict_GetItemString(main_dict, "zipfile_open");
    if (!qorl::open_archive_view(made.path.c_str(), made.view)) std::abort();
    made.index = qorl::build_archive_index(made.view);
    // Requiring exactly 5,000 entries catches names that collapsed into one key or entries that
    // were dropped.
    if (made.index == nullptr || PyDict_Size(made.index) != 5000) std::abort();
    return made;
  }();
  return f;
}

void BM_BuildArchiveIndex(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    PyObject* index = qorl::build_archive_index(f.view);
    benchmark::DoNotOptimize(index);
    Py_DECREF(index);
  }
}
BENCHMARK(BM_BuildArchiveIndex)->Unit(benchmark::kMicrosecond);

// The time covers the call from C into Python as well as opening and closing the archive with
// zipfile.
void BM_ZipFileOpen_Reference(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    PyObject* result = PyObject_CallNoArgs(f.zipfile_open);
    if (result == nullptr) std::abort();
    Py_DECREF(result);
  }
}
BENCHMARK(BM_ZipFileOpen_Reference)->Unit(benchmark::kMicrosecond);

// Takes every 50th entry, i = 0, 50, …, 4950, which makes 100 names. Every such i is a multiple of
// 50, so all of them fall under pkg0.
std::vector<std::string> sample_names() {
  std::vector<std::string> names;
  for (int i = 0; i < 5000; i += 50)
    names.push_back("pkg" + std::to_string(i % 50) + "\\module_" + std::to_string(i) + ".pyo");
  return names;
}

// Each iteration reads all 100 entries into fresh buffers. bytes adds up over every iteration, so
// SetBytesProcessed reports throughput for the whole run.
void BM_ReadArchiveEntry(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<std::string> names = sample_names();
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& name : names) {
      qorl::HeapBuffer buffer;
      if (!qorl::read_archive_entry(f.view, f.index, name.c_str(), buffer)) std::abort();
      bytes += buffer.length;
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ReadArchiveEntry)->Unit(benchmark::kMicrosecond);

// The same entries' deflate data, located beforehand, inflated straight into
// one buffer of the right size: what any reader must at least spend.
void BM_RawInflate_Limit(benchmark::State& state) {
  Fixture& f = fixture();
  struct Located {
    const unsigned char* data;
    unsigned compressed, uncompressed;
  };
  std::vector<Located> located;
  for (const std::string& name : sample_names()) {
    // The index maps a name to the offset of its central-directory record in the view.
    PyObject* record = PyDict_GetItemString(f.index, name.c_str());
    const unsigned char* central = f.view.base + PyLong_AsLongLong(record);
    auto u32 = [](const unsigned char* p) {
      return unsigned(p[0] | p[1] << 8 | p[2] << 16 | unsigned(p[3]) << 24);
    };
    auto u16 = [](const unsigned char* p) { return unsigned(p[0] | p[1] << 8); };
    const unsigned char* local = f.view.base + u32(central + 42);  // the archive starts the file
    // Under the ZIP layout, the central record holds the compressed size at offset 20, the
    // uncompressed size at 24 and the local header's offset at 42. The data starts after the
    // 30-byte local header plus its name and extra lengths, so an 18-byte name with no extra field
    // puts the data at local+48.
    located.push_back({local + 30 + u16(local + 26) + u16(local + 28), u32(central + 20), u32(central + 24)});
  }
  std::vector<unsigned char> out;
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const Located& entry : located) {
      out.resize(entry.uncompressed + 1);
      z_stream stream{};
      stream.next_in = entry.data;
      stream.avail_in = entry.compressed;
      stream.next_out = out.data();
      // avail_out is exactly the entry's size, so Z_STREAM_END also confirms that the sizes in the
      // record match the data.
      stream.avail_out = entry.uncompressed;
      // A negative window-bits value selects raw deflate with no zlib header, which is how ZIP
      // stores entries. Setup and teardown for each entry stay inside the timed loop.
      inflateInit2(&stream, -MAX_WBITS);
      if (inflate(&stream, Z_FINISH) != Z_STREAM_END) std::abort();
      inflateEnd(&stream);
      bytes += entry.uncompressed;
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_RawInflate_Limit)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // If a filter ran no benchmark, this call builds the archive only so it can be removed.
  std::remove(fixture().path.c_str());
  return 0;
}
