#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan (or
# $BUILD_DIR) and runs the whole test suite there. Any sanitizer report fails its test: ASan
# and UBSan abort the process, LeakSanitizer makes it exit non-zero. mapcheck, started by the
# tests, inherits the same settings. No suppressions are needed, for Qt neither.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-asan}
jobs=${JOBS:-2}

# -O1 with line tables builds about a third faster than -O2 -g and still gives file:line in
# reports; without NDEBUG the engine's assertions are checked too.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAPANALYZER_SANITIZE=ON \
    -DMAPANALYZER_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" >/dev/null
cmake --build "$build" -j "$jobs"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_init_order=1:check_initialization_order=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 600
