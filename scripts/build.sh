#!/usr/bin/env bash
# Configures and builds into build/ (or the folder given as $BUILD_DIR), passing extra CMake options
# through; $BUILD_TARGETS names the targets to build, everything when empty. The tests and the
# benchmarks are asked for by name, so that a folder configured by scripts/run.sh without them
# gets them back.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_TESTING=ON -DMAPANALYZER_BUILD_BENCH=ON "$@" >/dev/null
targets=()
for t in ${BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
