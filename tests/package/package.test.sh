#!/usr/bin/env bash
# The Debian package as a user gets it: CPack builds it from the build folder; its control fields
# name dependencies that this (set-up) Debian machine satisfies and no maintainer scripts; lintian
# finds no error in it; dpkg installs it into a throwaway root, where the menu entry passes
# desktop-file-validate and points at the installed program and icon. That installed program then
# runs with the source and build folders hidden (a mount namespace of its own) and on a network of
# its own: it serves its embedded pages, opens its window through the browser it finds on PATH and
# keeps its files in the user's home, which a purge of the package leaves alone.
set -euo pipefail

src=${RIDDLEHALL_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
build=${RIDDLEHALL_BUILD_DIR:-$src/build}
base=http://127.0.0.1:47823

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
ok() { echo "ok - $*"; }

# --- a network and a mount table of our own (as root, or as root of a user namespace) -------------
# Without them the test shares the machine's port with the other tests (and their lock) and cannot
# hide the source tree from the program.
if [ -z "${RIDDLEHALL_PACKAGE_INNER:-}" ]; then
  for tool in cmake cpack dpkg dpkg-deb dpkg-checkbuilddeps dpkg-parsechangelog lintian desktop-file-validate curl; do
    command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/setup.sh --tests"
  done
  if [ "$(id -u)" -eq 0 ]; then ns=(unshare --net --mount); else ns=(unshare --map-root-user --net --mount); fi
  if command -v ip >/dev/null && "${ns[@]}" true 2>/dev/null; then
    RIDDLEHALL_PACKAGE_INNER=own exec "${ns[@]}" bash "$0" "$@"
  fi
  echo "note: no namespaces here: the program runs on the shared port, with the source tree in view"
  RIDDLEHALL_PACKAGE_INNER=shared
fi
if [ "$RIDDLEHALL_PACKAGE_INNER" = own ]; then ip link set lo up; fi

tmp=$(mktemp -d /tmp/riddlehall-package-XXXXXX)
prog=""
cleanup() {
  if [ -n "$prog" ]; then kill -KILL "$prog" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

# --- the package -------------------------------------------------------------------------------------
log=$tmp/build.log
cmake --build "$build" --target riddlehall linux_docs >"$log" 2>&1 || {
  cat "$log" >&2
  fail "the build failed"
}
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/out" >"$log" 2>&1 || {
  cat "$log" >&2
  fail "cpack failed"
}
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
arch=$(dpkg --print-architecture)
deb=$tmp/out/riddlehall_${version}_${arch}.deb
[ -f "$deb" ] || fail "no riddlehall_${version}_${arch}.deb; cpack made: $(ls "$tmp/out")"
ok "cpack built $(basename "$deb")"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = riddlehall ] && [ "$(field Version)" = "$version" ] && [ "$(field Architecture)" = "$arch" ] ||
  fail "the control fields say $(field Package) $(field Version) $(field Architecture)"
depends=$(field Depends)
# What the program needs at run time, beside its shared libraries (dpkg-shlibdeps): a browser it
# knows, Debian's own first so that apt picks it; the fonts the kit is drawn with; xdg-open.
for need in "chromium | chromium-browser | google-chrome-stable | microsoft-edge-stable" culmus fonts-noto-color-emoji xdg-utils \
  "libc6 (>=" "libstdc++6 (>=" "zlib1g (>="; do
  grep -qF -- "$need" <<<"$depends" || fail "Depends lacks $need: $depends"
done
# Every dependency is a real package of this machine's Debian, in a version it has.
(cd "$tmp" && dpkg-checkbuilddeps -d "$depends" /dev/null) || fail "this machine does not satisfy Depends: $depends"
scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v -e '^$' -e '^control$' -e '^md5sums$' || true)
[ -z "$scripts" ] || fail "the package carries maintainer scripts or other control files: $scripts"
ok "Depends names the browser, fonts, xdg-utils and libraries, all satisfied here; no maintainer scripts"

lintian_out=$tmp/lintian.txt
if ! lintian --fail-on error "$deb" >"$lintian_out" 2>&1; then
  cat "$lintian_out" >&2
  fail "lintian reports errors"
fi
grep -v 'running with root privileges' "$lintian_out" || true
ok "lintian finds no error"

# --- installed into a throwaway root, with dpkg ------------------------------------------------------
root=$tmp/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
# The root holds no other package, so the dependencies cannot be met there.
dpkg --root="$root" --force-depends -i "$deb" >"$log" 2>&1 || {
  cat "$log" >&2
  fail "dpkg -i into the throwaway root failed"
}
[ "$(dpkg --root="$root" -s riddlehall | sed -n 's/^Status: //p')" = "install ok installed" ] ||
  fail "dpkg does not list riddlehall as installed in the throwaway root"
expected="/usr/bin/riddlehall
/usr/share/applications/riddlehall.desktop
/usr/share/doc/riddlehall/changelog.gz
/usr/share/doc/riddlehall/copyright
/usr/share/icons/hicolor/128x128/apps/riddlehall.png
/usr/share/icons/hicolor/16x16/apps/riddlehall.png
/usr/share/icons/hicolor/22x22/apps/riddlehall.png
/usr/share/icons/hicolor/24x24/apps/riddlehall.png
/usr/share/icons/hicolor/256x256/apps/riddlehall.png
/usr/share/icons/hicolor/32x32/apps/riddlehall.png
/usr/share/icons/hicolor/48x48/apps/riddlehall.png
/usr/share/icons/hicolor/512x512/apps/riddlehall.png
/usr/share/icons/hicolor/64x64/apps/riddlehall.png
/usr/share/icons/hicolor/scalable/apps/riddlehall.svg
/usr/share/man/man1/riddlehall.1.gz"
files=$(dpkg --root="$root" -L riddlehall | while read -r f; do [ -d "$root$f" ] || echo "$f"; done | LC_ALL=C sort)
[ "$files" = "$expected" ] || fail "the package installs another set of files:
$(diff <(echo "$expected") <(echo "$files") || true)"
[ -x "$root/usr/bin/riddlehall" ] || fail "the installed program is not executable"
changelog=$(gzip -dc "$root/usr/share/doc/riddlehall/changelog.gz" | dpkg-parsechangelog -l - -S Version)
[ "$changelog" = "$version" ] || fail "the changelog's latest entry is $changelog, the package $version"
ok "dpkg installs the program, menu entry, icons, manual page, copyright and changelog ($version)"

desktop=$root/usr/share/applications/riddlehall.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the menu entry"
key() { sed -n "s/^$1=//p" "$desktop"; }
exec_cmd=$(key Exec)
[ -x "$root/usr/bin/${exec_cmd%% *}" ] || fail "the entry starts $exec_cmd, which the package does not install in /usr/bin"
icon=$(key Icon)
[ -f "$root/usr/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "the entry's icon $icon is not in the package"
# Hebrew letters (U+05D0 to U+05EA) as UTF-8 bytes, whatever the locale.
LC_ALL=C grep -q $'\xd7[\x90-\xaa]' <<<"$(key 'Name\[he\]')" || fail "the entry has no Hebrew name"
[[ ";$(key Categories)" == *";Education;"* ]] || fail "the entry is not in the Education category: $(key Categories)"
ok "the menu entry is valid, in Education, has a Hebrew name and starts the installed program with its icon"

# --- the installed program, with nothing of the build in reach ---------------------------------------
# A kit for the print page, read while the source tree is still in view.
/usr/bin/python3 -c '
import json, sys
kit = json.load(open(sys.argv[1], encoding="utf-8"))
json.dump({"kit": kit, "options": {"guide": True, "pages": True}}, open(sys.argv[2], "w", encoding="utf-8"), ensure_ascii=False)
' "$src/tests/word/fixtures/plain.json" "$tmp/kitreq.json"
if [ "$RIDDLEHALL_PACKAGE_INNER" = own ]; then
  mount -t tmpfs -o size=1m riddlehall-hidden "$src"
  case "$build/" in "$src"/*) ;; *) mount -t tmpfs -o size=1m riddlehall-hidden "$build" ;; esac
  [ -z "$(ls -A "$src")" ] || fail "the source tree is still in view"
else
  exec 9>>"${RIDDLEHALL_PORT_LOCK:-/tmp/riddlehall-port.lock}"
  flock -x 9
fi
answers() { curl -s -o /dev/null --max-time 2 "$base/"; }
waitFor() { # waitFor SECONDS COMMAND...: retries the command every tenth of a second
  local tries=$(($1 * 10))
  shift
  for ((i = 0; i < tries; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
portFree() { ! answers; }
waitFor 90 portFree || fail "port 47823 stays taken by another program"

# A stand-in for Chromium, alone on PATH: it notes the arguments of each start and ends.
home=$tmp/home
mkdir -p "$tmp/bin" "$home"
calls=$tmp/calls.log
printf '#!/bin/sh\nprintf "%%s\\n" "$@" -- >>"%s"\n' "$calls" >"$tmp/bin/chromium"
chmod +x "$tmp/bin/chromium"
(cd / && exec env -i HOME="$home" PATH="$tmp/bin" LANG=C.UTF-8 TMPDIR="$tmp" "$root/usr/bin/riddlehall" \
  >"$tmp/program.log" 2>&1) &
prog=$!
waitFor 30 answers || fail "the installed program does not answer on its port: $(cat "$tmp/program.log")"
page=$(curl -s --max-time 10 "$base/")
token=$(grep -o '[0-9a-f]\{48\}' <<<"$page" | head -1 || true)
[ -n "$token" ] || fail "the editor page carries no token"
grep -qF '<title>Riddlehall | Orvalim</title>' <<<"$page" || fail "/ is not the editor page"
grep -qF "גרסה $version" <<<"$page" || fail "the program does not call itself version $version"
post() { curl -s -o /dev/null -w '%{http_code}' --max-time 10 -H "X-Token: $token" "$@"; }
[ "$(post --data-binary "@$tmp/kitreq.json" "$base/api/print")" = 200 ] || fail "/api/print refused the kit"
status=$(curl -s -o "$tmp/print.html" -w '%{http_code}' --max-time 10 "$base/print?k=$token")
[ "$status" = 200 ] || fail "/print answers $status"
grep -qF '<title>ערכת חדר בריחה</title>' "$tmp/print.html" || fail "/print is not the print page"
grep -qF 'שלוש שאלות' "$tmp/print.html" || fail "the print page does not hold the kit"
ok "the installed program serves the editor (version $version) and the print page with its kit"

hasWindow() { [ -f "$calls" ] && grep -qx -- '--' "$calls"; }
waitFor 20 hasWindow || fail "no browser window was opened"
grep -qxF -- "--app=$base/" "$calls" || fail "the browser was not opened on the editor: $(cat "$calls")"
grep -qxF -- "--user-data-dir=$home/.local/share/Riddlehall/window" "$calls" ||
  fail "the window's profile is not under the user's data folder: $(cat "$calls")"
ok "opens its window through the chromium on PATH, with a profile under ~/.local/share/Riddlehall"

[ "$(post -X POST -d '' "$base/api/accept")" = 200 ] || fail "/api/accept failed"
settings=$home/.config/Riddlehall/settings.json
grep -q '"accepted": true' "$settings" 2>/dev/null || fail "no settings.json under ~/.config/Riddlehall"
[ "$(post --data-binary '{"title":"חדר","room":{"title":"חדר","stations":[]}}' "$base/api/roomfile")" = 200 ] ||
  fail "/api/roomfile failed"
roomfile=$(ls "$home/Documents/חדרי בריחה/"*.json 2>/dev/null | head -1)
[ -n "$roomfile" ] || fail "no room file under ~/Documents/חדרי בריחה"
kill -KILL "$prog"
wait "$prog" 2>/dev/null || true
prog=""
ok "keeps its settings under ~/.config/Riddlehall and its files under ~/Documents/חדרי בריחה"

# --- removed again -------------------------------------------------------------------------------------
dpkg --root="$root" --purge riddlehall >"$log" 2>&1 || {
  cat "$log" >&2
  fail "dpkg --purge failed"
}
left=$(cd "$root" && find . -path ./var/lib/dpkg -prune -o ! -type d -print)
[ -z "$left" ] || fail "the purge left files behind: $left"
[ -f "$settings" ] && [ -f "$roomfile" ] || fail "the purge touched the user's settings or rooms"
ok "a purge removes every file it installed and leaves the user's settings and rooms"
echo "package: all checks passed"
