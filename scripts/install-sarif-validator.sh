#!/usr/bin/env bash
# Installs the SARIF multitool, which the tests validate mapcheck's SARIF with, from the npm
# registry into a cache outside the clone (the npm package is a self-contained binary), and
# prints its path. Installs nodejs and npm from Debian first when npm is missing.
set -euo pipefail
version=5.7.0
cache=${MAPANALYZER_CACHE:-/var/cache/mapanalyzer}/sarif-multitool-$version
tool=$cache/node_modules/@microsoft/sarif-multitool-linux/Sarif.Multitool
if [[ ! -x $tool ]]; then
  if ! command -v npm >/dev/null; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends nodejs npm >&2
  fi
  mkdir -p "$cache"
  npm install --prefix "$cache" --no-audit --no-fund --no-save --loglevel=error \
    "@microsoft/sarif-multitool-linux@$version" >&2
  chmod u+x "$tool" # npm may not run the package's own postinstall step
fi
echo "$tool"
