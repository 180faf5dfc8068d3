// Peak resident memory of reading one ".sprite" file, for comparison with
// the file's size. Prints: file_size baseline_peak_rss peak_rss (bytes).

#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>

#include "format/sprite_file.h"

static long peakRssBytes() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss * 1024L;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  struct stat st;
  if (stat(argv[1], &st) != 0) return 1;
  const long baseline = peakRssBytes();
  qorl::Sprite sprite = qorl::readSpriteFile(argv[1]);
  std::printf("%lld %ld %ld\n", static_cast<long long>(st.st_size), baseline, peakRssBytes());
  return sprite.attributes().size() > 0 ? 0 : 1;
}
