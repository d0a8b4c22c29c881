#!/bin/sh
# The memory of one mapcheck call on many maps against one map's: COPIES copies of one
# generated map, analysed with --jobs J for each J given, each call's peak resident size beside
# (J + 1) times the peak of a call on one copy. Exits 1 when a call goes past its bound.
#
# usage: many_maps.sh [-b BUILD_DIR] [-k] PRIMITIVES COPIES JOBS...
#   -b DIR      build folder holding bench/mapgen and cli/mapcheck
#               (default: $MAPANALYZER_BUILD, else ./build)
#   -k          keep the generated maps (they are written to a temporary folder)
# Environment: SEED (default 1) picks the map; FORMAT (default: --summary) the output options,
# e.g. FORMAT="--format sarif".
set -eu

. "$(dirname "$0")/options.sh"
bench_options "$0 [-b BUILD_DIR] [-k] PRIMITIVES COPIES JOBS..." "$@"
shift "$bench_shift"
[ $# -ge 3 ] || { echo "usage: $0 [-b BUILD_DIR] [-k] PRIMITIVES COPIES JOBS..." >&2; exit 2; }
primitives=$1
copies=$2
shift 2

mapgen=$build/bench/mapgen
mapcheck=$build/cli/mapcheck
for tool in "$mapgen" "$mapcheck"; do
    [ -x "$tool" ] || { echo "$0: $tool not found; build it or pass -b BUILD_DIR" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "$0: /usr/bin/time not found (package time)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/many_maps.XXXXXX")
if [ "$keep" = 1 ]; then
    echo "maps kept in $work"
else
    trap 'rm -rf "$work"' EXIT
fi

# Each copy is a file of its own: names of one file would be run once.
views=$((primitives / 50))
[ "$views" -ge 1 ] || views=1
"$mapgen" --seed "${SEED:-1}" --primitives "$primitives" --views "$views" --bad-attached 0 -o "$work/map.conf"
i=1
while [ "$i" -le "$copies" ]; do
    cp "$work/map.conf" "$work/copy$i.conf"
    i=$((i + 1))
done

# Prints "seconds peak_KB" of a mapcheck call; exit 1 (findings) is no failure.
timed() {
    /usr/bin/time -f "%e %M" -o "$work/time" "$mapcheck" --dry-run ${FORMAT:---summary} "$@" >/dev/null 2>"$work/stderr" || {
        rc=$?
        if [ "$rc" -ne 1 ]; then
            echo "$0: mapcheck $* failed (exit $rc):" >&2
            cat "$work/stderr" >&2
            exit 1
        fi
    }
    tail -n 1 "$work/time"
}

one=$(timed "$work/copy1.conf")
one_kb=${one#* }
echo "one map: $(awk -v k="$one_kb" 'BEGIN { printf "%.0f MB", k * 1024 / 1e6 }'), ${one% *} s"
printf '%-6s %10s %10s %8s %8s\n' jobs "peak MB" "bound MB" ratio seconds
status=0
for jobs in "$@"; do
    figures=$(timed --jobs "$jobs" "$work"/copy*.conf)
    peak_kb=${figures#* }
    printf '%-6s %s\n' "$jobs" "$(awk -v p="$peak_kb" -v o="$one_kb" -v j="$jobs" -v s="${figures% *}" \
        'BEGIN { b = (j + 1) * o; printf "%10.0f %10.0f %8.2f %8s", p * 1024 / 1e6, b * 1024 / 1e6, p / b, s }')"
    [ "$peak_kb" -le $(((jobs + 1) * one_kb)) ] || status=1
done
exit "$status"
