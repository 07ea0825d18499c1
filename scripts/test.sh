#!/usr/bin/env bash
# Sets the machine up, builds everything and runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default
# The Windows executable, cross-built here so that its smoke test under Wine finds it ready.
cmake --preset windows >/dev/null
cmake --build --preset windows
ctest --preset default
