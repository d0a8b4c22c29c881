#!/usr/bin/env bash
# Installs what is missing (the SARIF validator included), builds and runs every test: the suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, a short run of every fuzz target, the suite on the
# normal build, then the Windows job (scripts/windows/build.sh: the cross build, its suite under Wine,
# the packages and their checks).
# MAPANALYZER_QUICK_TESTS=1 runs only the normal suite; MAPANALYZER_SKIP_WINDOWS=1 leaves out the
# Windows job.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
windows=1
if [[ "${MAPANALYZER_QUICK_TESTS:-0}" == 1 || "${MAPANALYZER_SKIP_WINDOWS:-0}" == 1 ]]; then
  windows=0
fi

if ((windows)); then
  bash "$root/scripts/install-deps.sh" --windows
  # The cross Qt takes the better part of an hour the first time; it builds at the lowest
  # priority beside the Linux suite and uses what that leaves of the processors. Cached after.
  mkdir -p "$root/build-windows"
  prebuild_log=$root/build-windows/prebuild.log
  setsid nice -n 19 bash -c 'bash "$1/scripts/windows/build-qt.sh" && bash "$1/scripts/windows/build-libs.sh"' _ "$root" \
    >"$prebuild_log" 2>&1 &
  prebuild=$!
  trap 'kill -- -"$prebuild" 2>/dev/null || true' EXIT
else
  bash "$root/scripts/install-deps.sh"
fi
bash "$root/scripts/install-sarif-validator.sh" >/dev/null
bash "$root/scripts/build.sh"
if [[ "${MAPANALYZER_QUICK_TESTS:-0}" != 1 ]]; then
  bash "$root/scripts/sanitize.sh"
  bash "$root/scripts/fuzz-smoke.sh" 10
fi
(cd "$root/build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)")

if ((windows)); then
  echo "== waiting for the cross Qt and libraries"
  if ! wait "$prebuild"; then
    tail -50 "$prebuild_log" >&2
    echo "the cross Qt or library build failed; its log: $prebuild_log" >&2
    exit 1
  fi
  trap - EXIT
  bash "$root/scripts/windows/build.sh"
fi
