// Reading and writing ".sprite" documents, with their references measured in
// the same run: a plain copy of the document's bytes (memcpy) and a plain
// read of the file into one buffer. Python's pickle on the same files is
// timed by pickle_bench.py; run_sprite_bench.sh puts the figures together.
//
//   sprite_file_bench DIR [benchmark flags]   (DIR receives the documents)

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "bench_documents.h"
#include "format/sprite_file.h"

namespace {

using namespace qorl;

struct Document {
  std::string path;
  std::string bytes;
  Sprite sprite;
};

Document pixel, structure;

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void setBytes(benchmark::State& state, const Document& doc) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.bytes.size()));
}

void BM_ReadFile(benchmark::State& state, const Document* doc) {
  for (auto _ : state) benchmark::DoNotOptimize(readSpriteFile(doc->path));
  setBytes(state, *doc);
}

void BM_ReadBytes(benchmark::State& state, const Document* doc) {
  for (auto _ : state) benchmark::DoNotOptimize(readSpriteBytes(doc->bytes));
  setBytes(state, *doc);
}

void BM_WriteBytes(benchmark::State& state, const Document* doc) {
  for (auto _ : state) benchmark::DoNotOptimize(writeSpriteBytes(doc->sprite));
  setBytes(state, *doc);
}

void BM_WriteFile(benchmark::State& state, const Document* doc) {
  const std::string out = doc->path + ".out";
  for (auto _ : state) writeSpriteFile(doc->sprite, out);
  ::unlink(out.c_str());
  setBytes(state, *doc);
}

// The limit for reading: the document's bytes copied into a buffer (made
// once, outside the timing, so that only the copy is measured).
void BM_CopyBytes(benchmark::State& state, const Document* doc) {
  std::unique_ptr<char[]> copy(new char[doc->bytes.size()]);
  std::memset(copy.get(), 0, doc->bytes.size());
  for (auto _ : state) {
    std::memcpy(copy.get(), doc->bytes.data(), doc->bytes.size());
    benchmark::DoNotOptimize(copy.get());
    benchmark::ClobberMemory();
  }
  setBytes(state, *doc);
}

// The limit for reading a file: read() of the whole file into one buffer.
void BM_ReadFileBytes(benchmark::State& state, const Document* doc) {
  std::unique_ptr<char[]> buf(new char[doc->bytes.size()]);
  std::memset(buf.get(), 0, doc->bytes.size());
  for (auto _ : state) {
    const int fd = ::open(doc->path.c_str(), O_RDONLY);
    size_t got = 0;
    while (got < doc->bytes.size()) {
      const ssize_t n = ::read(fd, buf.get() + got, doc->bytes.size() - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(buf.get());
    benchmark::ClobberMemory();
  }
  setBytes(state, *doc);
}

Document makeDocument(const std::string& path, Sprite sprite) {
  Document doc;
  doc.path = path;
  writeSpriteFile(sprite, path);
  doc.bytes = readWhole(path);
  doc.sprite = std::move(sprite);
  return doc;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: %s DIR [benchmark flags]\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  pixel = makeDocument(dir + "/pixel_heavy.sprite", bench::pixelHeavySprite());
  structure = makeDocument(dir + "/structure_heavy.sprite", bench::structureHeavySprite());

  for (const auto& [name, doc] : {std::pair{"pixel", &pixel}, std::pair{"structure", &structure}}) {
    const std::string n = name;
    benchmark::RegisterBenchmark(("read_file/" + n).c_str(), BM_ReadFile, doc)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("read_bytes/" + n).c_str(), BM_ReadBytes, doc)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("write_bytes/" + n).c_str(), BM_WriteBytes, doc)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("write_file/" + n).c_str(), BM_WriteFile, doc)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("copy_bytes/" + n).c_str(), BM_CopyBytes, doc)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("read_file_bytes/" + n).c_str(), BM_ReadFileBytes, doc)
        ->Unit(benchmark::kMillisecond);
  }
  argv[1] = argv[0];
  --argc;
  ++argv;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
