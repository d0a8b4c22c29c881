#!/usr/bin/env bash
# A short run of every fuzz target (15 s each unless given), for CI. For longer runs see
# fuzz/run_fuzzers.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exec "$root/fuzz/run_fuzzers.sh" "${1:-15}"
