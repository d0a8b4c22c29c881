# Wine for the Windows programs and tests: a private prefix, no display, no debug noise, and
# the Qt and MinGW runtime DLLs on the search path. Sourced after common.sh; needs $win_qt.
export WINEPREFIX=${MAPANALYZER_WINEPREFIX:-$win_root/build-windows/wine}
export WINEDEBUG=-all
# No Mono or Gecko download prompts on the first start of a prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
win_runtime_dlls() {
  local gcc_dir
  gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
  echo "$gcc_dir/libstdc++-6.dll" "$gcc_dir/libgcc_s_seh-1.dll" "/usr/$win_triple/lib/libwinpthread-1.dll"
}
win_wine_path() {
  local dirs=("$win_qt/bin") dll
  for dll in $(win_runtime_dlls); do dirs+=("$(dirname "$dll")"); done
  (IFS=';'; echo "${dirs[*]}")
}
export WINEPATH=$(win_wine_path)
# The offscreen platform of the window tests draws with these fonts (Tahoma among them).
export QT_QPA_FONTDIR=Z:/usr/share/wine/fonts
unset DISPLAY WAYLAND_DISPLAY
win_wine_start() { mkdir -p "$WINEPREFIX"; wineboot -i >/dev/null 2>&1 || true; }
win_wine_stop() { wineserver -k >/dev/null 2>&1 || true; wineserver -w >/dev/null 2>&1 || true; }
# The test run's Wine session: a server kept until win_wine_stop, its services and desktop
# started here, before the first test program and on nothing of its output. Debian's
# wineserver ends the moment no program runs (-p0): left to the tests, the server, its services
# and the desktop go down and come up again between tests, each program that finds none
# booting them while the next ones start, and what it starts holding its output pipe.
win_wine_session() {
  win_wine_stop
  wineserver -p </dev/null >/dev/null 2>&1
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}
