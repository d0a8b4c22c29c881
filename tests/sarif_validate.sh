#!/usr/bin/env bash
# Validates mapcheck's SARIF with the SARIF multitool: the sample map, a generated map, both in
# one call, and a run against a baseline. Usage: sarif_validate.sh MAPCHECK MAPGEN VALIDATOR SAMPLES
set -euo pipefail
mapcheck=$1 mapgen=$2 validator=$3 samples=$4
if [[ ! -x $validator ]]; then
  echo "SARIF validator not found at $validator: run scripts/install-sarif-validator.sh" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$samples/settings/map.conf" sample.conf
"$mapgen" --seed 12 --primitives 3000 --views 30 --dup-tags 0.05 --dup-ids 0.02 --dup-pos 0.02 \
  --untagged 0.05 --bad-attached 0.01 -o generated.conf
"$mapcheck" --dry-run --write-baseline accepted.baseline sample.conf >/dev/null || [[ $? == 1 ]]

files=()
produce() { # NAME MAPCHECK-ARGUMENTS...
  local name=$1 status=0
  shift
  "$mapcheck" --dry-run --format sarif "$@" >"$name.sarif" || status=$?
  if ((status > 1)); then
    echo "$name: mapcheck exited with $status" >&2
    exit 1
  fi
  echo "$name: $(grep -c '"ruleId"' "$name.sarif") results"
  files+=("$name.sarif")
}
produce sample sample.conf
produce generated generated.conf
produce both sample.conf generated.conf
produce baseline --baseline accepted.baseline generated.conf sample.conf

# The validator exits with 0 whatever it finds; its errors are lines "FILE(L,C): error CODE: ...".
DOTNET_SYSTEM_GLOBALIZATION_INVARIANT=1 "$validator" validate "${files[@]}" -o validation.sarif >validation.log 2>&1 || true
cat validation.log
if grep -Eq ': error [A-Z]+[0-9]+:' validation.log || ! grep -q 'Analysis completed successfully' validation.log; then
  echo "mapcheck's SARIF does not validate" >&2
  exit 1
fi
