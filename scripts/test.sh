#!/usr/bin/env bash
# Sets the machine up for the tests too, builds everything and runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests
cmake --preset default >/dev/null
cmake --build --preset default
# The Windows executable, cross-built here so that its smoke test under Wine finds it ready.
cmake --preset windows >/dev/null
cmake --build --preset windows
ctest --preset default
# The host's unit tests and the fuzz targets once more under AddressSanitizer and
# UndefinedBehaviorSanitizer (a build of its own; any report fails the run).
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan
