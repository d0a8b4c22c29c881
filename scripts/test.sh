#!/usr/bin/env bash
# Installs what is missing (the SARIF validator included), builds and runs every test: the suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, a short run of every fuzz target, then the suite on the normal build.
# MAPANALYZER_QUICK_TESTS=1 runs only the normal suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/install-sarif-validator.sh" >/dev/null
bash "$root/scripts/build.sh"
if [[ "${MAPANALYZER_QUICK_TESTS:-0}" != 1 ]]; then
  bash "$root/scripts/sanitize.sh"
  bash "$root/scripts/fuzz-smoke.sh" 10
fi
cd "$root/build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
