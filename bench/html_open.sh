#!/bin/sh
# Times headless Chromium opening mapcheck's HTML report of a generated map: the page is
# written, then loaded and rendered until its DOM can be dumped. Prints the page's size, its
# row counter, the seconds the browser took (best of RUNS; --dump-dom also serialises the
# page) and, for comparison, an empty page's. Target: under 3 s for 100,000 primitives.
#
# usage: html_open.sh [-b BUILD_DIR] [-k] [SIZE]
#   SIZE        number of primitives (default 100000); the map gets SIZE/50 views
#   -b DIR      build folder holding bench/mapgen and cli/mapcheck
#               (default: $MAPANALYZER_BUILD, else ./build)
#   -k          keep the map, the page and the dumped DOM (written to a temporary folder)
# Environment: SEED (default 7) picks the map, RUNS (default 3) the number of openings,
# CHROMIUM the browser (default chromium).
set -eu

. "$(dirname "$0")/options.sh"
bench_options "$0 [-b BUILD_DIR] [-k] [SIZE]" "$@"
shift "$bench_shift"
size=${1:-100000}
seed=${SEED:-7}
runs=${RUNS:-3}
chromium=${CHROMIUM:-chromium}

mapgen=$build/bench/mapgen
mapcheck=$build/cli/mapcheck
for tool in "$mapgen" "$mapcheck"; do
    [ -x "$tool" ] || { echo "$0: $tool not found; build it or pass -b BUILD_DIR" >&2; exit 2; }
done
command -v "$chromium" >/dev/null || { echo "$0: $chromium not found (Debian package chromium)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/html_open.XXXXXX")
if [ "$keep" = 1 ]; then
    echo "files kept in $work"
else
    trap 'rm -rf "$work"' EXIT
fi

views=$((size / 50))
[ "$views" -gt 0 ] || views=1
"$mapgen" --seed "$seed" --primitives "$size" --views "$views" -o "$work/map.conf" >/dev/null
# mapcheck exits 1 when the map has findings.
"$mapcheck" --dry-run --format html "$work/map.conf" >"$work/report.html" || [ $? -eq 1 ]
bytes=$(wc -c <"$work/report.html")
echo "map: $size primitives, $views views; page: $((bytes / 1000)) kB"

now() { date +%s.%N; }

# Opens a page with a fresh profile, its DOM dumped to $work/dom.html; prints the seconds.
open_page() {
    rm -rf "$work/profile"
    start=$(now)
    "$chromium" --headless --no-sandbox --disable-gpu --disable-background-networking \
        --disable-component-update --disable-sync --no-first-run --user-data-dir="$work/profile" \
        --window-size=1280,900 --dump-dom "file://$1" >"$work/dom.html" 2>"$work/chromium.err"
    awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.2f\n", b - a }'
}

smaller() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(b == "" || a < b) }'; }

echo '<!DOCTYPE html><html><body></body></html>' >"$work/empty.html"
best=
empty=
i=0
while [ "$i" -lt "$runs" ]; do
    i=$((i + 1))
    seconds=$(open_page "$work/empty.html")
    if smaller "$seconds" "$empty"; then empty=$seconds; fi
    seconds=$(open_page "$work/report.html")
    grep -q 'data-rendered="yes"' "$work/dom.html" || { echo "$0: the page did not render" >&2; exit 1; }
    rendered=$(grep -o 'data-rendered-after-ms="[0-9]*"' "$work/dom.html" | grep -o '[0-9]*')
    echo "run $i: $seconds s (rendered $rendered ms after the page was asked for)"
    if smaller "$seconds" "$best"; then best=$seconds; fi
done
counter=$(grep -o '<span class="counter">[^<]*' "$work/dom.html" | head -n 1 | sed 's/.*>//; s/&nbsp;/ /g')
echo "shown: $counter"
echo "browser start and exit (empty page): $empty s"
echo "opened in $best s (best of $runs)"
