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
# The host's unit tests and the fuzz targets once more under AddressSanitizer and
# UndefinedBehaviorSanitizer (a build of its own; any report fails the run).
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" >/dev/null
cmake --build build-asan -j2 --target host_tests word_tests fuzz_json_reader fuzz_kit_intake fuzz_settings_loader fuzz_word_builder
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -L unit -j2 --output-on-failure --timeout 900
