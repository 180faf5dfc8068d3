// Times the atlas packer on rectangle sizes read from a file ("W H" per
// line), as bench/pictures/packing_bench.py gives them: the best of the
// runs asked for, in milliseconds, then the sheet's size.
//   packing_bench SIZES_FILE PADDING [RUNS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "pictures/atlas_packer.h"

using namespace qorl::pictures;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: packing_bench SIZES_FILE PADDING [RUNS]\n");
    return 2;
  }
  PackRequest request;
  request.padding = std::atoi(argv[2]);
  std::ifstream in(argv[1]);
  for (int w, h; in >> w >> h;) request.sizes.push_back(PixelRect{0, 0, w, h});
  const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
  double best = 1e30;
  std::optional<Packing> packing;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    packing = packRectangles(request);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  if (!packing) {
    std::fprintf(stderr, "the rectangles do not fit\n");
    return 1;
  }
  std::printf("%zu rectangles %.3f ms %d %d\n", request.sizes.size(), best, packing->width, packing->height);
  return 0;
}
