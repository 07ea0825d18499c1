#!/usr/bin/env bash
# Smoke test of Riddlehall.exe, the program our users run, under Wine in a fresh Wine prefix: its
# make-up (GUI, static, icon, version), start-up, the page and the request guard, settings under the
# Wine user's AppData, files under Documents with Hebrew names, the browser started with the right
# arguments (a stand-in msedge.exe records them; it does not speak the DevTools pipe, so a PDF
# takes the command-line path), the hand-over on a second start, and the end by
# itself once idle. Builds the executable with the "windows" preset when it is missing or stale.
set -euo pipefail

src=${RIDDLEHALL_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$src"
base=http://127.0.0.1:47823
lock=${RIDDLEHALL_PORT_LOCK:-/tmp/riddlehall-port.lock}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
ok() { echo "ok - $*"; }

# --- the display: Wine wants one, so the whole test runs inside xvfb-run --------------------------
if [ -z "${RIDDLEHALL_WINE_INNER:-}" ]; then
  for tool in x86_64-w64-mingw32-g++-posix wine xvfb-run flock curl wrestool; do
    command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/setup.sh --tests"
  done
  exec env RIDDLEHALL_WINE_INNER=1 xvfb-run -a bash "$0" "$@"
fi

# --- build -----------------------------------------------------------------------------------------
buildlog=$(mktemp)
{
  [ -f build-windows/CMakeCache.txt ] || cmake --preset windows
  cmake --build --preset windows
} >"$buildlog" 2>&1 || {
  cat "$buildlog" >&2
  fail "the windows build failed"
}
rm -f "$buildlog"
exe=$src/build-windows/Riddlehall.exe
[ -f "$exe" ] || fail "no $exe after the build"

# --- the executable's make-up ----------------------------------------------------------------------
headers=$(x86_64-w64-mingw32-objdump -p "$exe")
grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || fail "not a GUI-subsystem program: it would open a console"
dlls=$(grep 'DLL Name:' <<<"$headers" | awk '{print tolower($3)}' | sort -u | tr '\n' ' ')
for dll in $dlls; do
  case "$dll" in
  kernel32.dll | msvcrt.dll | ws2_32.dll | mswsock.dll | bcrypt.dll | user32.dll | advapi32.dll | ole32.dll | shell32.dll) ;;
  *) fail "imports $dll, which a clean Windows does not have (not linked statically?)" ;;
  esac
done
ok "GUI subsystem, only system DLLs imported ($dlls)"
resources=$(wrestool -l "$exe")
[ "$(grep -c 'type=icon ' <<<"$resources")" -eq 6 ] || fail "the icon does not carry six sizes: $resources"
grep -q 'type=group_icon' <<<"$resources" || fail "no icon group"
# The version record: the numbers of its fixed part and the texts FileVersion and ProductVersion.
wrestool -x --raw --type=16 "$exe" | /usr/bin/python3 -c '
import struct, sys
data = sys.stdin.buffer.read()
at = data.find(struct.pack("<I", 0xFEEF04BD))
assert at >= 0, "no fixed version part"
file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<4I", data, at + 8)
assert (file_ms, file_ls, product_ms, product_ls) == (1 << 16, 0, 1 << 16, 0), "fixed version is not 1.0.0.0"
for key in ("FileVersion", "ProductVersion"):
    k = (key + "\0").encode("utf-16-le")
    start = data.find(k)
    assert start >= 0, key + " missing"
    start += len(k)
    start += (-start) % 4  # values are aligned on four bytes
    end = start
    while end < len(data) and data[end:end + 2] != b"\0\0":
        end += 2
    value = data[start:end].decode("utf-16-le")
    assert value == "1.0.0.0", key + " is " + value
' || fail "the version record does not say 1.0.0.0"
ok "icon in six sizes and version record 1.0.0.0"

# --- a fresh Wine prefix, with HOME inside it (Wine links Documents to HOME) --------------------------
tmp=$(mktemp -d /tmp/riddlehall-wine-XXXXXX)
export HOME=$tmp/home WINEPREFIX=$tmp/prefix WINEDEBUG=-all
# No Mono or Gecko prompts; no host browser or menu entries from inside Wine.
export WINEDLLOVERRIDES="mscoree,mshtml=;winebrowser.exe=d;winemenubuilder.exe=d"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME WINEARCH
mkdir -p "$HOME"
first=""
cleanup() {
  [ -n "$first" ] && kill "$first" 2>/dev/null
  wineserver -k 2>/dev/null || true
  flock -u 9 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

wine wineboot --init >/dev/null 2>&1 || fail "wineboot failed"
wineserver -w
# A wineserver that stays for the whole test, started before the port lock is taken so that it
# never holds the lock itself.
wineserver -p
user=$(ls "$WINEPREFIX/drive_c/users" | grep -v '^Public$' | head -1)
[ -n "$user" ] || fail "the Wine prefix has no user folder"
winhome=$WINEPREFIX/drive_c/users/$user
settings=$winhome/AppData/Roaming/Riddlehall/settings.json
outdir="$winhome/Documents/חדרי בריחה"

# The stand-in browser, where Edge lives: under "Program Files (x86)", a path with spaces.
edgedir="$WINEPREFIX/drive_c/Program Files (x86)/Microsoft/Edge/Application"
mkdir -p "$edgedir"
x86_64-w64-mingw32-g++-posix -std=c++20 -O1 -static -mwindows tests/windows/fake_edge.cpp -o "$edgedir/msedge.exe" ||
  fail "could not build the stand-in msedge.exe"
calls=$edgedir/calls.log

# The calls the stand-in browser recorded, as records separated by "--" lines; prints record $1.
record() { awk -v want="$1" 'BEGIN{n=1} /^--$/{n++; next} n==want' "$calls" 2>/dev/null; }
records() { if [ -f "$calls" ]; then grep -c '^--$' "$calls" || true; else echo 0; fi; }
moreRecordsThan() { [ "$(records)" -gt "$1" ]; }
waitFor() { # waitFor SECONDS COMMAND...: retries the command every half second
  local tries=$(($1 * 2))
  shift
  for ((i = 0; i < tries; i++)); do
    "$@" && return 0
    sleep 0.5
  done
  return 1
}
answers() { curl -s -o /dev/null --max-time 2 "$base/"; }
portFree() { ! answers; }
status() { curl -s -o /dev/null -w '%{http_code}' --max-time 10 "$@"; }

# --- the port: one copy per machine, Linux or Wine ------------------------------------------------
exec 9>>"$lock"
flock -x 9
if answers; then
  # A copy left by someone else ends by itself once idle.
  waitFor 90 portFree || fail "port 47823 stays taken by another program"
fi

# --- start-up, the page and the guard ----------------------------------------------------------------
wine "$exe" >/dev/null 2>&1 &
first=$!
waitFor 60 answers || fail "Riddlehall.exe did not start serving"
page=$(curl -s --max-time 10 "$base/")
token=$(grep -o 'const TOKEN = "[0-9a-f]\{48\}"' <<<"$page" | head -1 | grep -o '[0-9a-f]\{48\}' || true)
[ -n "$token" ] || fail "the editor page carries no 48-digit token"
ok "serves / with its token"

[ "$(status -X POST -d '' "$base/api/ping")" = 403 ] || fail "a request without the token is not refused with 403"
[ "$(status "$base/api/ping")" = 403 ] || fail "the token check does not come before the method check"
[ "$(status -H "X-Token: $token" "$base/api/ping")" = 405 ] || fail "GET with the token is not 405"
[ "$(status -X POST -d '' -H "X-Token: $token" -H 'Host: example.com' "$base/api/ping")" = 403 ] ||
  fail "a foreign Host is not refused"
[ "$(status -X POST -d '' -H "X-Token: $token" "$base/api/ping")" = 200 ] || fail "a good ping is not 200"
ok "guard: 403 without token or with a foreign host, 405 for GET, 200 for a good ping"

# --- the browser window -------------------------------------------------------------------------------
waitFor 20 moreRecordsThan 0 || fail "no browser window was opened"
expected="--app=http://127.0.0.1:47823/
--user-data-dir=C:\\users\\$user\\AppData\\Local\\Riddlehall\\window
--no-first-run
--no-default-browser-check
--disable-features=Translate
--window-size=1280,860"
[ "$(record 1)" = "$expected" ] || fail "msedge.exe got other arguments: $(record 1)"
ok "opened msedge.exe from Program Files (x86) with the app-window arguments"

# --- settings under AppData ---------------------------------------------------------------------------
[ "$(status -X POST -d '' -H "X-Token: $token" "$base/api/accept")" = 200 ] || fail "/api/accept failed"
[ -f "$settings" ] || fail "no settings.json under the Wine user's AppData\\Roaming\\Riddlehall"
grep -q '"accepted": true' "$settings" || fail "settings.json does not record the acceptance: $(cat "$settings")"
state=$(curl -s --max-time 10 -X POST -d '' -H "X-Token: $token" "$base/api/state")
grep -q '"accepted":true' <<<"$state" || fail "/api/state does not report the acceptance: $state"
ok "settings.json written under AppData after /api/accept"

# The draft in its own file, each saved room in a file of its own under rooms\, read back whole.
[ "$(status -H "X-Token: $token" --data-binary '{"room":{"title":"טיוטה"},"id":""}' "$base/api/draft")" = 200 ] || fail "/api/draft failed"
[ -f "$(dirname "$settings")/draft.json.gz" ] || fail "no draft.json.gz beside settings.json"
saved=$(curl -s --max-time 10 -H "X-Token: $token" --data-binary '{"id":"","name":"חדר","room":{"title":"חדר <שמור>"}}' "$base/api/rooms/save")
roomid=$(grep -o '"id":"[0-9a-f]*"' <<<"$saved" | head -1 | sed 's/"id":"\(.*\)"/\1/')
[ -n "$roomid" ] || fail "/api/rooms/save failed: $saved"
ls "$(dirname "$settings")/rooms/$roomid-"*.json >/dev/null 2>&1 || fail "no room file under rooms\\: $(ls -R "$(dirname "$settings")")"
got=$(curl -s --max-time 10 -H "X-Token: $token" --data-binary "{\"id\":\"$roomid\"}" "$base/api/rooms/get")
grep -qF '"room":{"title":"חדר \u003cשמור\u003e"}' <<<"$got" || fail "/api/rooms/get gave another room: $got"
ok "the draft and a saved room in files of their own, read back"

# --- files with Hebrew names under Documents ---------------------------------------------------------------
room='{"title":"חדר \"ניסיון\"","room":{"title":"חדר","stations":[]}}'
one=$(curl -s --max-time 10 -H "X-Token: $token" --data-binary "$room" "$base/api/roomfile")
two=$(curl -s --max-time 10 -H "X-Token: $token" --data-binary "$room" "$base/api/roomfile")
[ -f "$outdir/חדר ניסיון - קובץ חדר.json" ] || fail "the room file is missing: $one"
[ -f "$outdir/חדר ניסיון - קובץ חדר (2).json" ] || fail "the second room file did not get a name of its own: $two"
grep -q '"name":"חדר ניסיון - קובץ חדר (2).json"' <<<"$two" || fail "the reply names another file: $two"
grep -q '"program": "Riddlehall"' "$outdir/חדר ניסיון - קובץ חדר.json" || fail "the first room file was overwritten or is empty"
ok "room files under Documents\\חדרי בריחה, the second beside the first"

kitreq=$(/usr/bin/python3 -c '
import json, sys
kit = json.load(open("tests/word/fixtures/plain.json", encoding="utf-8"))
print(json.dumps({"kit": kit, "options": {"guide": True, "pages": True}}, ensure_ascii=False))')
docx=$(curl -s --max-time 60 -H "X-Token: $token" --data-binary "$kitreq" "$base/api/docx")
docxfile=$(ls "$outdir"/*.docx 2>/dev/null | head -1)
[ -n "$docxfile" ] || fail "no Word file: $docx"
[ "$(head -c 2 "$docxfile")" = PK ] || fail "the Word file is not a ZIP package"
ok "Word kit written"

pdf=$(curl -s --max-time 90 -H "X-Token: $token" --data-binary "$kitreq" "$base/api/pdf")
pdfname=$(grep -o '"name":"[^"]*"' <<<"$pdf" | sed 's/"name":"\(.*\)"/\1/')
pdfpath=$(grep -o '"path":"[^"]*"' <<<"$pdf" | sed 's/"path":"\(.*\)"/\1/; s/\\\\/\\/g')
[ -n "$pdfname" ] && [ -f "$outdir/$pdfname" ] || fail "no PDF file: $pdf"
[ "$(stat -c %s "$outdir/$pdfname")" = 1200 ] || fail "the PDF is not the one the browser wrote"
! ls "$outdir" | grep -q '\.part$' || fail "a .part file was left behind"
# First the kept browser with its DevTools pipe: the stand-in ends without a word on it, as an old
# Edge would, so the program falls back to the command line, which prints.
piped=$(record 2)
grep -qxF -- "--remote-debugging-pipe" <<<"$piped" || fail "the PDF browser was not first started with its pipe: $piped"
grep -qx -- "--remote-debugging-io-pipes=[0-9]*,[0-9]*" <<<"$piped" || fail "the pipe's handles were not passed: $piped"
grep -qxF -- "--headless=new" <<<"$piped" || fail "the kept PDF browser was not headless: $piped"
! grep -q -- "--remote-debugging-port" <<<"$piped" || fail "the PDF browser was given a port"
printed=$(record 3)
grep -qxF -- "--print-to-pdf=$pdfpath.part" <<<"$printed" || fail "the printing browser got another path: $printed"
grep -qxF -- "--headless=new" <<<"$printed" || fail "the PDF browser was not headless: $printed"
grep -qxF -- "http://127.0.0.1:47823/print?k=$token" <<<"$printed" || fail "the PDF browser got another address"
ok "PDF: msedge.exe tried with its pipe, then printed by its command line to a path with spaces and Hebrew, moved to its final name"

! ls -A "$outdir" "$(dirname "$settings")" "$(dirname "$settings")/rooms" | grep -q '^\.riddlehall-' || fail "temporary files were left behind"

# /api/open cleans Windows paths ("\\" and "/" alike, "." and ".."): what stays inside the output
# folder is opened, what climbs out is refused.
folder="C:\\\\users\\\\$user\\\\Documents\\\\חדרי בריחה"
inside="{\"path\":\"$folder/sub\\\\..\\\\.\\\\חדר ניסיון - קובץ חדר.json\"}"
escape="{\"path\":\"$folder\\\\..\\\\..\\\\AppData\"}"
[ "$(status -H "X-Token: $token" --data-binary "$inside" "$base/api/open")" = 200 ] ||
  fail "/api/open refused a file of the output folder written with / and .."
[ "$(status -H "X-Token: $token" --data-binary "$escape" "$base/api/open")" = 400 ] ||
  fail "/api/open let a path climb out of the output folder"
ok "/api/open takes Windows paths inside the output folder and refuses one that climbs out"

# --- a second start hands over -------------------------------------------------------------------------
before=$(records)
second=0
timeout 60 wine "$exe" >/dev/null 2>&1 || second=$?
[ "$second" = 0 ] || fail "the second start ended with status $second"
waitFor 20 moreRecordsThan "$before" || fail "the second start opened no window"
[ "$(record $((before + 1)) | head -1)" = "--app=http://127.0.0.1:47823/" ] || fail "the second start opened another address"
[ "$(status -X POST -d '' -H "X-Token: $token" "$base/api/ping")" = 200 ] || fail "the first copy stopped serving"
ok "a second start opens a window on the running copy and ends with status 0"

# --- the end by itself -----------------------------------------------------------------------------------
# No more pings: the watchdog ends the program after its idle limit (45 to 50 s).
ended() { ! kill -0 "$first" 2>/dev/null; }
waitFor 120 ended || fail "the program did not end by itself when idle"
code=0
wait "$first" || code=$?
first=""
[ "$code" = 0 ] || fail "the program ended with status $code"
! answers || fail "the port still answers after the end"
ok "ends by itself with status 0 once idle"

echo "windows smoke: all checks passed"
