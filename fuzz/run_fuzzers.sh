#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for a bounded time.
#
#   fuzz/run_fuzzers.sh [SECONDS_PER_TARGET] [TARGET...]
#
# SECONDS_PER_TARGET defaults to 20; without targets all five run, one after the other.
# Environment:
#   BUILD_DIR   build folder (default: build-fuzz in the repository); configured when missing
#   JOBS        build parallelism (default 2)
#   CORPUS_OUT  when set, each target's grown corpus is kept in $CORPUS_OUT/<target>
#
# Every run works on a copy of fuzz/corpus/<target>, so the repository stays clean. A finding
# (crash, failed check, sanitizer report, timeout, memory blow-up) stops that target, leaves the
# input under $BUILD_DIR/fuzz-findings/<target>/ and makes the script exit with 1 once all
# targets have run. To reproduce one: $BUILD_DIR/fuzz/<target> <file>.
#
# Longer runs: give more seconds, e.g. `fuzz/run_fuzzers.sh 3600 fuzz_run`, and keep what was
# learned with CORPUS_OUT=/some/folder. The seed corpus in the repository stays small on purpose.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_run fuzz_tag_extraction fuzz_text_lines fuzz_guid fuzz_float)
build=${BUILD_DIR:-$root/build-fuzz}
case $build in /*) ;; *) build=$root/$build ;; esac

max_len() {
    case $1 in
    fuzz_run) echo 8192 ;;
    fuzz_text_lines) echo 2048 ;;
    fuzz_tag_extraction) echo 1024 ;;
    *) echo 64 ;;
    esac
}

if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DMAPANALYZER_BUILD_FUZZ=ON -DMAPANALYZER_BUILD_APP=OFF -DMAPANALYZER_BUILD_BENCH=OFF \
        -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build "$build" --target "${targets[@]}" -j "${JOBS:-2}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work # fuzz_run writes its map files here
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export LC_ALL=C.UTF-8

failed=()
for target in "${targets[@]}"; do
    corpus=$work/corpus-$target
    findings=$build/fuzz-findings/$target
    mkdir -p "$corpus" "$findings"
    cp -r "$root/fuzz/corpus/$target/." "$corpus/"
    dict=()
    [ -f "$root/fuzz/$target.dict" ] && dict=(-dict="$root/fuzz/$target.dict")
    echo "== $target: ${seconds}s"
    if "$build/fuzz/$target" "$corpus" "${dict[@]}" -max_total_time="$seconds" -max_len="$(max_len "$target")" \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" \
        >"$work/$target.log" 2>&1; then
        grep -aE '^#[0-9]+[[:space:]]+DONE|^Done [0-9]+ runs|^stat::peak_rss_mb' "$work/$target.log" || true
    else
        tail -n 60 "$work/$target.log"
        echo "== $target: FINDING, input kept in $findings"
        failed+=("$target")
    fi
    if [ -n "${CORPUS_OUT:-}" ]; then
        mkdir -p "$CORPUS_OUT/$target"
        cp -r "$corpus/." "$CORPUS_OUT/$target/"
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzzing found problems in: ${failed[*]}"
    exit 1
fi
echo "fuzzing: no findings"
