#!/usr/bin/env bash
# The Windows build in one command: installs what is missing, builds (or reuses) the cross Qt
# and libraries, cross-builds the programs and tests into build-windows/, runs the tests under
# Wine, packs build-windows/dist/ (portable zip and installer), checks both and opens the window.
# MAPANALYZER_WIN_SKIP_TESTS=1 leaves the Wine test run out.
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=$win_root/build-windows
started=$SECONDS
step() { echo "== $* ($((SECONDS - started)) s)"; }

step "dependencies"
bash "$win_root/scripts/install-deps.sh" --windows
step "cross Qt"
win_qt=$(bash "$win_scripts/build-qt.sh")
step "cross libraries"
win_libs=$(bash "$win_scripts/build-libs.sh")
source "$win_scripts/wine-env.sh"

step "cross build"
# The test discovery runs the test programs under Wine while building.
win_wine_start
trap win_wine_stop EXIT
"$win_qt/bin/qt-cmake" -S "$win_root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$win_toolchain" -DMAPANALYZER_WIN_PREFIXES="$win_libs" \
  -DMAPANALYZER_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$win_jobs"

if [[ "${MAPANALYZER_WIN_SKIP_TESTS:-0}" != 1 ]]; then
  step "tests under Wine"
  win_wine_session
  (cd "$build" && ctest --output-on-failure -j "$win_jobs" --timeout 600)
  win_wine_stop
fi

step "packages"
bash "$win_scripts/package.sh" "$build"
step "checks of the packages"
bash "$win_scripts/check-dist.sh" "$build"
step "the window under a virtual display"
bash "$win_scripts/window-check.sh" "$build"
step "done"
ls -l "$build/dist"
