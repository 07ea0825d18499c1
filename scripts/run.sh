#!/usr/bin/env bash
# Sets the machine up, builds Riddlehall and starts it: the window opens on the editor.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target riddlehall
exec ./build/riddlehall
