#!/usr/bin/env bash
# Builds the libraries the project links for Windows (pugixml, expat, GoogleTest) with MinGW-w64
# as static libraries, once, into the cache: prints the prefix. pugixml and expat come from
# Debian's source packages, GoogleTest from the source libgtest-dev installs.
set -euo pipefail
source "$(dirname "$0")/common.sh"

pugixml_version=$(win_installed_version libpugixml-dev)
expat_version=$(win_installed_version libexpat1-dev)
gtest_version=$(win_installed_version googletest)
common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$win_toolchain" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF)
key=$(win_key "$pugixml_version" "$expat_version" "$gtest_version" "${common[@]}" "$(cat "$win_toolchain")" "$(cat "$0")")
prefix=$win_cache/libs-mingw-$key
if [[ -f $prefix/.complete ]]; then
  echo "$prefix"
  exit 0
fi

work=$(mktemp -d "$win_cache/work-libs-XXXXXX")
trap 'rm -rf "$work"' EXIT
staging=$work/prefix
install_from() { # name, source dir, extra options...
  local name=$1 src=$2
  shift 2
  cmake -S "$src" -B "$work/build-$name" "${common[@]}" -DCMAKE_INSTALL_PREFIX="$staging" "$@" >"$work/$name.log" 2>&1 &&
    cmake --build "$work/build-$name" -j "$win_jobs" >>"$work/$name.log" 2>&1 &&
    cmake --install "$work/build-$name" >>"$work/$name.log" 2>&1 ||
    { tail -40 "$work/$name.log" >&2; return 1; }
}

win_fetch_source pugixml "$work/pugixml" "$pugixml_version" >&2
install_from pugixml "$work/pugixml/src" -DPUGIXML_BUILD_TESTS=OFF
win_fetch_source expat "$work/expat" "$expat_version" >&2
# Debian's patches test "XML_DTD == 1", as its autotools build defines it; the CMake
# template defines it empty.
sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' "$work/expat/src/expat/expat_config.h.cmake"
install_from expat "$work/expat/src/expat" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF \
  -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF
install_from googletest /usr/src/googletest -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=ON

# Installed under its final name in one rename; the marker says it is whole.
touch "$staging/.complete"
rm -rf "$prefix"
mv "$staging" "$prefix"
echo "$prefix"
