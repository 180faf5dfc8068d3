#!/bin/sh
# Builds the editor and starts it in examples/, where Open offers the sample
# document and the plugins directory is found.
set -e
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"${JOBS:-2}"
cd examples
exec ../build/qorl "$@"
