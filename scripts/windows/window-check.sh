#!/usr/bin/env bash
# The real window under Wine and a virtual display: the zip of $1/dist (build-windows/) unpacked
# into an empty folder, the sample map at ..\settings\map.conf, mapanalyzer.exe started with the
# Windows platform plugin. Checks the caption, clicks "Выполнить", waits for the run (its clean-up
# leaves a backup beside the map) and leaves a screenshot in $1/window-check/window.png.
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=${1:-$win_root/build-windows}
win_qt=$(bash "$win_scripts/build-qt.sh")
source "$win_scripts/wine-env.sh"
unset WINEPATH QT_QPA_FONTDIR QT_QPA_PLATFORM
version=$(sed -n 's/^project(mapanalyzer VERSION \([0-9.]*\).*/\1/p' "$win_root/CMakeLists.txt")
check=$build/window-check
rm -rf "$check"
mkdir -p "$check/settings"
unzip -q "$build/dist/mapanalyzer-$version-win64.zip" -d "$check"
cp "$win_root/samples/settings/map.conf" "$check/settings/map.conf"

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
win_wine_start
trap 'win_wine_stop; kill "$xvfb" 2>/dev/null || true' EXIT
export DISPLAY=$display
sleep 2
# Its own session: the shell does not report the kill that ends it.
setsid bash -c 'cd "$1" && exec wine mapanalyzer.exe' _ "$check/mapanalyzer" >/dev/null 2>&1 &
disown

caption="Анализ карты ЗОРН.SCADA  ver. 2.3"
window=$(timeout 120 xdotool search --sync --onlyvisible --name 'Анализ карты' | head -1)
title=$(xdotool getwindowname "$window")
if [[ $title != "$caption" ]]; then
  echo "WRONG CAPTION: \"$title\"" >&2
  exit 1
fi
echo "caption: \"$title\", $(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')"
sleep 2
# "Выполнить" sits at (648, 35), 75 x 25, in the window's client area.
xdotool mousemove --window "$window" 685 47 click 1
for _ in $(seq 60); do
  compgen -G "$check/settings/backup/*.conf" >/dev/null && break
  sleep 1
done
sleep 3
xwd -root -silent >"$check/window.xwd"
python3 "$win_scripts/xwd-to-png.py" "$check/window.xwd" "$check/window.png"
if ! compgen -G "$check/settings/backup/*.conf" >/dev/null; then
  echo "THE RUN DID NOT HAPPEN: no backup beside the map" >&2
  exit 1
fi
echo "ran: $(ls "$check/settings/backup")"
echo "screenshot: $check/window.png"
