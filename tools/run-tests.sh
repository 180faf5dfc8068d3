#!/bin/sh
# Builds the shipped tree and a sanitizer tree, then runs every test under a
# virtual X display (GUI and GL tests need one).
set -e
cd "$(dirname "$0")/.."
JOBS=${JOBS:-2}

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$JOBS"

cmake -S . -B build-asan -DQORL_SANITIZE=ON -DQORL_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
cmake --build build-asan -j"$JOBS" --target qorl_sanitizer_tests

# The embedded interpreter keeps allocations alive until exit by design.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir build --output-on-failure -j"$JOBS" "$@"
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir build-asan --output-on-failure -L "unit|gui" "$@"
