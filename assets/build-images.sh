#!/usr/bin/env bash
# Renders the images from their SVG sources with Debian's tools (librsvg2-bin, webp, icoutils).
# The results are committed (here and in packaging/linux/icons); run this only after changing a source.
set -euo pipefail
cd "$(dirname "$0")"
rsvg-convert -w 192 -h 192 emblem.svg -o emblem.png
rsvg-convert -w 800 -h 762 logo.svg -o logo.png
cwebp -quiet -q 88 logo.png -o logo.webp
rm logo.png
sizes=(256 64 48 32 24 16)
files=()
for s in "${sizes[@]}"; do rsvg-convert -w "$s" -h "$s" icon.svg -o "icon-$s.png"; files+=("icon-$s.png"); done
icotool -c -o riddlehall.ico -r "${files[0]}" "${files[@]:1}"
rm "${files[@]}"
# The Linux desktop icon in the hicolor theme's sizes, for the Debian package (cmake/package.cmake).
for s in 16 22 24 32 48 64 128 256 512; do
  rsvg-convert -w "$s" -h "$s" icon.svg -o "../packaging/linux/icons/$s.png"
done
