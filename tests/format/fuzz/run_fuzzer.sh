#!/bin/sh
# Builds a libFuzzer target with clang and runs it for a bounded time over
# the seed corpus, after replaying the corpus and every regression file.
#   run_fuzzer.sh BUILD_DIR [SECONDS] [TARGET] [PROJECT_DIR]
# TARGET is sprite_reader_fuzzer (the default) or texture_pixels_fuzzer of
# this folder's project, or a target of the fuzz project in PROJECT_DIR
# (with its own corpus/ and regressions/), such as tests/pictures/fuzz.
set -e
build=$1
seconds=${2:-30}
target=${3:-sprite_reader_fuzzer}
here=$(cd "${4:-$(dirname "$0")}" && pwd)
CXX=${FUZZ_CXX:-clang++-14}
cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER="$CXX" >/dev/null
cmake --build "$build" -j2 --target "$target"
fuzzer="$build/$target"

# Known inputs first (every past finding stays fixed), then new ones. New
# inputs go to a scratch directory per target, not into the source tree.
"$fuzzer" -runs=0 "$here/corpus" "$here/regressions"
scratch="$build/corpus-$target"
mkdir -p "$scratch"
# A project may name leaks of the system's libraries in leak_suppressions.txt.
if [ -f "$here/leak_suppressions.txt" ]; then
  LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/leak_suppressions.txt
  export LSAN_OPTIONS
fi
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1 \
  "$fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$build/$target-" -print_final_stats=1 "$scratch" "$here/corpus"
