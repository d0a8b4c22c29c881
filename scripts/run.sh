#!/usr/bin/env bash
# Installs what is missing, builds, and opens the bundled sample map: in the window when a
# display is there, otherwise as the mapcheck report.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Only what the two programs need: the tests, their tools and the benchmarks come with
# scripts/test.sh.
bash "$root/scripts/install-deps.sh" --programs
BUILD_TARGETS="mapanalyzer mapcheck" bash "$root/scripts/build.sh" -DBUILD_TESTING=OFF -DMAPANALYZER_BUILD_BENCH=OFF

# A fresh copy of the sample for every start: a run repairs the map in place.
work=$root/build/sample-run
rm -rf "$work"
mkdir -p "$work"
cp -r "$root/samples/settings" "$work/"
mkdir -p "$work/bin"
cd "$work/bin"   # the default map path ..\settings\map.conf resolves from here

if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && -x "$root/build/app/mapanalyzer" ]]; then
  exec "$root/build/app/mapanalyzer"
fi
"$root/build/cli/mapcheck" || true
echo
echo "No display found, so this is the mapcheck report of the sample map."
echo "To open the window, run this command again in a desktop session, or under Xvfb:"
echo "  apt-get install -y xvfb && xvfb-run -a bash scripts/run.sh"
