#!/usr/bin/env bash
# Packs the cross-built programs of $1 (build-windows/) into $1/dist: the portable zip (one
# folder mapanalyzer/ with the programs, every DLL they load and README.txt) and the installer.
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=$(cd "$1" && pwd)
win_qt=$(bash "$win_scripts/build-qt.sh")
source "$win_scripts/wine-env.sh"
version=$(sed -n 's/^project(mapanalyzer VERSION \([0-9.]*\).*/\1/p' "$win_root/CMakeLists.txt")
dist=$build/dist
stage=$dist/stage/mapanalyzer
rm -rf "$dist"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/translations"

strip_into() { x86_64-w64-mingw32-strip -o "$2/$(basename "$1")" "$1"; }
strip_into "$build/app/mapanalyzer.exe" "$stage"
strip_into "$build/cli/mapcheck.exe" "$stage"
for dll in Qt6Core Qt6Gui Qt6Widgets; do cp "$win_qt/bin/$dll.dll" "$stage/"; done
cp "$win_qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$win_qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
# Qt's own texts in Russian: Debian's translations of the same Qt version, looked up beside the program.
cp /usr/share/qt6/translations/qtbase_ru.qm "$stage/translations/"
for dll in $(win_runtime_dlls); do cp "$dll" "$stage/"; done
sed "s/@VERSION@/$version/" "$win_root/packaging/windows/README.txt" | sed 's/$/\r/' >"$stage/README.txt"

# Every Qt or MinGW DLL the programs load must be in the folder; the others are Windows' own.
for f in "$stage"/*.exe "$stage"/*.dll "$stage"/*/*.dll; do
  x86_64-w64-mingw32-objdump -p "$f" | sed -n 's/^\s*DLL Name: //p'
done | sort -u | grep -Ei '^(qt6|lib)' | while read -r dll; do
  [[ -e $stage/$dll ]] || { echo "$dll is loaded but not shipped" >&2; exit 1; }
done

(cd "$dist/stage" && zip -qr "$dist/mapanalyzer-$version-win64.zip" mapanalyzer)

# The uninstaller removes exactly what was installed: the files, then the folders, deepest first.
filelist=$dist/stage/uninstall-files.nsh
(cd "$stage" && find . -type f | sort | sed 's|^\./||; s|/|\\|g; s|^|  Delete "$INSTDIR\\|; s|$|"|'
 cd "$stage" && find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g; s|^|  RMDir "$INSTDIR\\|; s|$|"|') >"$filelist"
makensis -V2 -DVERSION="$version" -DSOURCE="$stage" -DICON="$win_root/packaging/windows/mapanalyzer.ico" \
  -DFILELIST="$filelist" -DOUTFILE="$dist/mapanalyzer-$version-setup.exe" \
  "$win_root/packaging/windows/installer.nsi"
rm -rf "$dist/stage"
