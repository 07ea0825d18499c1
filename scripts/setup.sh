#!/usr/bin/env bash
# Prepares a Debian 12 machine for Riddlehall. With no argument: what building and running it needs
# (scripts/run.sh). With --tests: that and everything the tests and benchmarks need as well
# (scripts/test.sh). Safe to run again: it installs only what is missing, so a machine that is
# already set up is done in a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

tests=false
case "${1:-}" in
  "") ;;
  --tests) tests=true ;;
  *) echo "usage: scripts/setup.sh [--tests]" >&2; exit 2 ;;
esac

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# Building and running: the compiler and CMake, the libraries, npm (for the library the editor page
# carries), the browser the window opens in, the Hebrew and emoji fonts the pages and PDFs need, and
# xdg-open for opening files and folders.
packages=(
  build-essential cmake ninja-build
  nlohmann-json3-dev libasio-dev zlib1g-dev
  nodejs npm
  chromium culmus fonts-noto-color-emoji xdg-utils
)
# The tests and benchmarks: GoogleTest and Google Benchmark, LibreOffice (opens our Word files), poppler and qpdf (read PDFs), Xvfb (hosts the app window), the
# image tools of assets/build-images.sh, wrk, lintian and desktop-file-validate (check the Debian
# package, which CPack builds with dpkg-dev and file), and mingw-w64 and Wine for the Windows build
# and its smoke test.
test_packages=(
  pkg-config dpkg-dev file libgtest-dev libgmock-dev libbenchmark-dev
  lintian desktop-file-utils
  xvfb xauth imagemagick librsvg2-bin webp icoutils poppler-utils qpdf
  libreoffice-writer-nogui python3-docx wrk fonts-liberation
  mingw-w64 libz-mingw-w64-dev wine wine64
)
if $tests; then packages+=("${test_packages[@]}"); fi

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

# The library the editor page carries (read-excel-file, built into the executable: the build needs
# it) and, for the tests, the page tests' tools, pinned by package-lock.json. Without --tests only
# the first is installed, unless the tools are there already.
if [ ! -f node_modules/read-excel-file/bundle/read-excel-file.min.js ] || [ package-lock.json -nt node_modules/.package-lock.json ] ||
   { $tests && [ ! -d node_modules/playwright-core ]; }; then
  omit=()
  if ! $tests && [ ! -d node_modules/playwright-core ]; then omit=(--omit=dev); fi
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci "${omit[@]}" --no-audit --no-fund --loglevel=error
fi
echo "setup: ready"
