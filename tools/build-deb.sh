#!/bin/sh
# Builds the Debian package build-deb/qorl_<version>_<arch>.deb in a tree of
# its own (the editor and qorl-sprite, no tests or benchmarks). Needs what
# tools/install-deps.sh installs.
set -e
cd "$(dirname "$0")/.."
JOBS=${JOBS:-2}
LAUNCHER=
if command -v ccache >/dev/null 2>&1; then
  LAUNCHER="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
fi
# shellcheck disable=SC2086
cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DQORL_BUILD_TESTS=OFF -DQORL_BUILD_BENCH=OFF $LAUNCHER
cmake --build build-deb -j"$JOBS"
cd build-deb
cpack -G DEB
