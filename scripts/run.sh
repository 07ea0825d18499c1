#!/usr/bin/env bash
# Sets the machine up for building and running (no test tools), builds Riddlehall and starts it:
# the window opens on the editor.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset app >/dev/null
cmake --build --preset app
exec ./build/riddlehall
