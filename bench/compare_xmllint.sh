#!/bin/sh
# Times `xmllint --noout` and `mapcheck --format json` side by side on generated maps.
#
# usage: compare_xmllint.sh [-b BUILD_DIR] [-k] SIZE...
#   SIZE        number of primitives; each map gets SIZE/50 views (at least 1)
#   -b DIR      build folder holding bench/mapgen and cli/mapcheck
#               (default: $MAPANALYZER_BUILD, else ./build)
#   -k          keep the generated maps (they are written to a temporary folder)
# Environment: SEED (default 1) picks the map.
set -eu

. "$(dirname "$0")/options.sh"
bench_options "$0 [-b BUILD_DIR] [-k] SIZE..." "$@"
shift "$bench_shift"
[ $# -gt 0 ] || { echo "usage: $0 [-b BUILD_DIR] [-k] SIZE..." >&2; exit 2; }

mapgen=$build/bench/mapgen
mapcheck=$build/cli/mapcheck
for tool in "$mapgen" "$mapcheck"; do
    [ -x "$tool" ] || { echo "$0: $tool not found; build it or pass -b BUILD_DIR" >&2; exit 2; }
done
command -v xmllint >/dev/null || { echo "$0: xmllint not found (package libxml2-utils)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "$0: /usr/bin/time not found (package time)" >&2; exit 2; }

# The maps carry no faulty view references (--bad-attached 0), so a run writes nothing;
# --dry-run makes sure of it where mapcheck offers it.
dry_run=
if "$mapcheck" --help 2>&1 | grep -q -- '--dry-run'; then
    dry_run=--dry-run
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/compare_xmllint.XXXXXX")
if [ "$keep" = 1 ]; then
    echo "maps kept in $work"
else
    trap 'rm -rf "$work"' EXIT
fi

# Runs a command with its output discarded; prints "seconds s peak KB" as /usr/bin/time gives it.
timed() {
    /usr/bin/time -f "%e s %M KB" -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || {
        rc=$?
        # mapcheck exits 1 when the map has findings; anything else is a failure.
        if [ "$1" != "$mapcheck" ] || [ "$rc" -ne 1 ]; then
            echo "$0: $* failed (exit $rc):" >&2
            cat "$work/stderr" >&2
            exit 1
        fi
    }
    tail -n 1 "$work/time"
}

printf '%-10s %10s  %-22s %-22s\n' primitives "file MB" "xmllint --noout" "mapcheck --format json"
for size in "$@"; do
    views=$((size / 50))
    [ "$views" -ge 1 ] || views=1
    map=$work/map_$size.conf
    "$mapgen" --seed "${SEED:-1}" --primitives "$size" --views "$views" --bad-attached 0 -o "$map"
    megabytes=$(awk -v b="$(wc -c <"$map")" 'BEGIN { printf "%.1f", b / 1048576 }')
    xmllint_figures=$(timed xmllint --noout "$map")
    mapcheck_figures=$(timed "$mapcheck" --format json $dry_run "$map")
    printf '%-10s %10s  %-22s %-22s\n' "$size" "$megabytes" "$xmllint_figures" "$mapcheck_figures"
done
