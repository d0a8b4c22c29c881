#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the tools need; only what is missing.
# --programs: only what building and running the two programs needs (scripts/run.sh).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-translations-l10n libgl1-mesa-dev libpugixml-dev libexpat1-dev
  fonts-dejavu-core
)
if [[ " $* " != *" --programs "* ]]; then
  packages+=(git libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
             fonts-wine libxml2-utils time)
fi
if [[ " $* " == *" --with-display "* ]]; then
  packages+=(xvfb)
fi
# The Windows cross build (scripts/windows/build.sh): MinGW-w64, Wine for the tests, NSIS for
# the installer, what fetches and unpacks Debian's source packages, and a virtual display with
# what clicks and photographs the window (scripts/windows/window-check.sh).
if [[ " $* " == *" --windows "* ]]; then
  packages+=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 nsis dpkg-dev zip unzip
             libexpat1-dev xvfb xdotool x11-apps)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
