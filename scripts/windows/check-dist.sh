#!/usr/bin/env bash
# Checks the packages in $1/dist under Wine, as a Windows user would meet them:
# - the zip, unpacked into an empty folder and run with nothing else on the DLL search path,
#   gives for the sample map and every test map the same mapcheck output and exit status as
#   the Linux build (build/cli/mapcheck, built here when missing);
# - the installer installs silently, the installed program runs, the uninstaller leaves nothing.
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=$(cd "$1" && pwd)
win_qt=$(bash "$win_scripts/build-qt.sh")
source "$win_scripts/wine-env.sh"
unset WINEPATH QT_QPA_FONTDIR
version=$(sed -n 's/^project(mapanalyzer VERSION \([0-9.]*\).*/\1/p' "$win_root/CMakeLists.txt")
dist=$build/dist
linux_mapcheck=$win_root/build/cli/mapcheck
if [[ ! -x $linux_mapcheck ]]; then
  cmake -S "$win_root" -B "$win_root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$win_root/build" -j "$win_jobs" --target mapcheck >/dev/null
fi
win_wine_start
trap win_wine_stop EXIT
failures=0

check=$build/dist-check
rm -rf "$check"
mkdir -p "$check/windows" "$check/linux"
unzip -q "$dist/mapanalyzer-$version-win64.zip" -d "$check/windows"

# One map under both builds, each on a fresh copy in the samples' layout (the program's folder
# beside settings/, so the default ..\settings\map.conf is the map).
compare() {
  local map=$1 name=$2 side
  for side in linux windows; do
    rm -rf "$check/$side/settings" "$check/$side/bin"
    mkdir -p "$check/$side/settings" "$check/$side/bin"
    cp "$map" "$check/$side/settings/map.conf"
  done
  local linux_status=0 windows_status=0
  (cd "$check/linux/bin" && "$linux_mapcheck" --format json --log >../linux.out 2>/dev/null) || linux_status=$?
  (cd "$check/windows/mapanalyzer" && wine mapcheck.exe --format json --log >../windows.out 2>/dev/null) ||
    windows_status=$?
  if [[ $linux_status != "$windows_status" ]] || ! cmp -s "$check/linux/linux.out" "$check/windows/windows.out"; then
    echo "DIFFERENT: $name (exit $linux_status on Linux, $windows_status on Windows)"
    diff "$check/linux/linux.out" "$check/windows/windows.out" | head -20 || true
    failures=$((failures + 1))
  else
    echo "same: $name (exit $linux_status, $(wc -c <"$check/linux/linux.out") bytes)"
  fi
}
compare "$win_root/samples/settings/map.conf" samples/settings/map.conf
while read -r map; do
  compare "$map" "${map#"$win_root"/}"
done < <(find "$win_root/tests" -path '*fixtures*' -name '*.conf' | sort)

# The installer: silent install, a run of the installed program, silent uninstall.
program_files=$WINEPREFIX/drive_c/Program\ Files/mapanalyzer
start_menu=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/mapanalyzer
wine "$dist/mapanalyzer-$version-setup.exe" /S
wineserver -w
if [[ -f $program_files/mapanalyzer.exe && -f $program_files/platforms/qwindows.dll && -f $start_menu/mapanalyzer.lnk ]] &&
   wine "C:\\Program Files\\mapanalyzer\\mapcheck.exe" --help | grep -q '^Usage: mapcheck'; then
  echo "installed: $(find "$program_files" -type f | wc -l) files, Start menu entry, mapcheck.exe runs"
else
  echo "INSTALL FAILED"
  failures=$((failures + 1))
fi
wine "C:\\Program Files\\mapanalyzer\\uninstall.exe" /S
wineserver -w
if [[ -e $program_files || -e $start_menu ]] ||
   wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\mapanalyzer' >/dev/null 2>&1 ||
   wine reg query 'HKLM\Software\mapanalyzer' >/dev/null 2>&1; then
  echo "UNINSTALL LEFT SOMETHING BEHIND"
  failures=$((failures + 1))
else
  echo "uninstalled: nothing left"
fi

if ((failures)); then
  echo "$failures check(s) of the Windows packages failed" >&2
  exit 1
fi
