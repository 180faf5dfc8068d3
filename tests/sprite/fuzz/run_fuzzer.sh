#!/bin/sh
# Builds the reader's libFuzzer target with clang and runs it for a bounded
# time over the seed corpus, then over every regression file.
#   run_fuzzer.sh BUILD_DIR [SECONDS]
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$1
seconds=${2:-30}
CXX=${FUZZ_CXX:-clang++-14}
cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER="$CXX" >/dev/null
cmake --build "$build" -j2
fuzzer="$build/sprite_reader_fuzzer"

# Known inputs first (every past finding stays fixed), then new ones. New
# inputs go to a scratch directory, not into the source tree.
"$fuzzer" -runs=0 "$here/corpus" "$here/regressions"
scratch="$build/corpus"
mkdir -p "$scratch"
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1 \
  "$fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$build/" -print_final_stats=1 "$scratch" "$here/corpus"
