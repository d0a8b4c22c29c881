#!/usr/bin/env bash
# Builds Qt 6 (qtbase) for Windows from Debian's own qt6-base source with MinGW-w64, once,
# into the cache: prints the prefix. Host tools (moc, rcc, uic) come from the installed qt6-base-dev.
set -euo pipefail
source "$(dirname "$0")/common.sh"

qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev | sed 's/+.*//')
qt_options=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  # Without ICU Qt collates with the Windows API, as a Windows program should.
  -DFEATURE_icu=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_vulkan=OFF -DFEATURE_zstd=OFF
  -DFEATURE_jpeg=OFF -DFEATURE_testlib=ON
  # Turning off only FEATURE_opengl leaves the windows plugin uncompilable.
  -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_dynamicgl=OFF
  # Debian's source leaves out the wintab header tablet support needs.
  -DFEATURE_tabletevent=OFF
)
key=$(win_key "$qt_version" "${qt_options[@]}" "$(cat "$win_toolchain")")
prefix=$win_cache/qt-$qt_version-mingw-$key
if [[ -f $prefix/bin/qt-cmake ]]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$win_cache"
# An interrupted build resumes in its work folder; only a finished install is renamed into place.
work=$win_cache/work-qt-$key
rm -rf "$prefix.partial"
if [[ ! -f $work/build/build.ninja ]]; then
  rm -rf "$work"
  mkdir -p "$work"
  win_fetch_source qt6-base "$work" >&2
  cmake -S "$work/src" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$win_toolchain" -DCMAKE_INSTALL_PREFIX="$prefix.partial" \
  "${qt_options[@]}" >"$work/configure.log" 2>&1 || { tail -50 "$work/configure.log" >&2; exit 1; }
fi
cmake --build "$work/build" -j "$win_jobs" >&2
cmake --install "$work/build" >/dev/null
# The install prefix is baked into qt-cmake and the CMake files; the final name is the same
# path without the suffix, so fix it up, then make the cache entry visible in one rename.
grep -rlIF "$prefix.partial" "$prefix.partial" | xargs -r sed -i "s|$prefix\.partial|$prefix|g"
mv "$prefix.partial" "$prefix"
rm -rf "$work"
echo "$prefix"
