#!/usr/bin/env bash
# Prepares a Debian 12 machine to build, run and test Riddlehall. Safe to run again: it installs only
# what is missing, so a machine that is already set up is done in a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# Build tools, libraries, the browser and fonts the pages and PDFs need, and the tools the tests use
# (LibreOffice opens our Word files, poppler reads PDFs, Xvfb hosts the app window).
packages=(
  build-essential cmake ninja-build pkg-config dpkg-dev
  nlohmann-json3-dev zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev
  nodejs npm chromium culmus fonts-noto-color-emoji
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
updated=0
if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  updated=1
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# cpp-httplib in its header-only form (Debian's -dev package ships only declarations for a shared
# library). We take the header from Debian's own source package, with Debian's patches applied.
deps=.deps
if [ ! -f "$deps/cpp-httplib/httplib.h" ]; then
  if ! apt-get source --help >/dev/null 2>&1 || ! grep -rqs 'deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    $SUDO tee /etc/apt/sources.list.d/riddlehall-src.sources >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    updated=0
  fi
  [ "$updated" -eq 1 ] || $SUDO apt-get update -qq
  tmp=$(mktemp -d)
  (cd "$tmp" && apt-get source -qq --download-only cpp-httplib >/dev/null 2>&1 && dpkg-source -x ./*.dsc src >/dev/null)
  mkdir -p "$deps/cpp-httplib"
  cp "$tmp/src/httplib.h" "$deps/cpp-httplib/httplib.h"
  rm -rf "$tmp"
fi

# The page tests' tools, pinned by package-lock.json.
if [ ! -d node_modules/playwright-core ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
fi
echo "setup: ready"
