#!/usr/bin/env bash
# Prepares a Debian 12 machine to build, run and test Riddlehall. Safe to run again: it installs only
# what is missing, so a machine that is already set up is done in a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# Build tools, libraries, the browser and fonts the pages and PDFs need, and the tools the tests use
# (LibreOffice opens our Word files, poppler reads PDFs, Xvfb hosts the app window, lintian and
# desktop-file-validate check the Debian package; CPack's DEB generator needs dpkg-dev and file).
packages=(
  build-essential cmake ninja-build pkg-config dpkg-dev file
  nlohmann-json3-dev libasio-dev zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev
  nodejs npm chromium culmus fonts-noto-color-emoji xdg-utils
  lintian desktop-file-utils
  xvfb xauth imagemagick librsvg2-bin webp icoutils poppler-utils
  libreoffice-writer-nogui python3-docx wrk fonts-liberation
  mingw-w64 libz-mingw-w64-dev wine wine64
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# nodejs may come from another repository that already provides npm inside it
if command -v node >/dev/null && command -v npm >/dev/null; then
  missing=("${missing[@]/nodejs}"); missing=("${missing[@]/npm}")
fi
missing=($(printf '%s\n' "${missing[@]}" | grep -v '^$' || true))
if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The library the editor page carries (read-excel-file, built into the executable) and the page
# tests' tools, pinned by package-lock.json. The build needs the first.
if [ ! -d node_modules/playwright-core ] || [ ! -f node_modules/read-excel-file/bundle/read-excel-file.min.js ] ||
   [ package-lock.json -nt node_modules/.package-lock.json ]; then
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
fi
echo "setup: ready"
