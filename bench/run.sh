#!/usr/bin/env bash
# Builds what the benchmarks need (Release, in build-bench/) and runs every benchmark, then writes
# bench/RESULTS.md: the machine, the date, and each figure with its median, spread and goal.
#
#   bench/run.sh            the full run (about 15 minutes on a quiet 2-core machine)
#   BENCH_QUICK=1 bench/run.sh   fewer samples, to check that everything runs
#   BENCH_BEFORE=<git ref> bench/run.sh   also builds that commit's program (with today's benchmark
#                           programs) and measures it beside this one, in the same run: the keystroke,
#                           Word and size figures then have a "(before)" row each
#   BENCH_WINDOWS=0         skips the Windows build (its size is then not measured)
#   BENCH_WINDOWS_EXE=file, BENCH_BEFORE_WINDOWS_EXE=file   Windows executables built elsewhere,
#                           measured as they are (BENCH_BEFORE_WINDOWS_HOW says how the second was made)
#   BENCH_STEPS="word host" runs only those steps (keystroke print look word pdf host api engine); RESULTS.md
#                           lists the others as not run
#
# The program listens on the fixed port 127.0.0.1:47823: the steps that start it take the port lock
# (/tmp/riddlehall-port.lock, or RIDDLEHALL_PORT_LOCK) for as long as they run, and wait for it while
# others hold it. Figures are only as quiet as the machine: run it when nothing else does.
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

BENCH_BUILD=${BENCH_BUILD_DIR:-build-bench}
case $BENCH_BUILD in /*) ;; *) BENCH_BUILD="$ROOT/$BENCH_BUILD" ;; esac
export BENCH_BUILD
export BENCH_OUT="$BENCH_BUILD/results"
export RIDDLEHALL_EXE="$BENCH_BUILD/riddlehall"

for tool in cmake ninja node wrk soffice chromium pdftotext flock; do
  command -v "$tool" >/dev/null || echo "run.sh: $tool is missing (scripts/setup.sh --tests installs it); its steps will fail" >&2
done
if [ ! -d node_modules/playwright-core ]; then
  echo "run.sh: node_modules is missing: run scripts/setup.sh --tests first" >&2
  exit 1
fi

echo "== build ($BENCH_BUILD, Release)"
# The benchmark programs come with the tests' part of the build; only they and the program are built.
BENCH_TARGETS="riddlehall bench_host_startup bench_settings_settings bench_word_docx bench_api_print"
cmake -S . -B "$BENCH_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRIDDLEHALL_TESTS=ON >/dev/null || exit 1
cmake --build "$BENCH_BUILD" -j "$(nproc)" --target $BENCH_TARGETS || exit 1

# The Windows executable as shipped (cross-built with mingw-w64), for its size.
windows_build() { # source folder, build folder
  cmake -S "$1" -B "$2" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$1/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DRIDDLEHALL_TESTS=OFF -DZLIB_USE_STATIC_LIBS=ON >/dev/null && cmake --build "$2" -j "$(nproc)" --target riddlehall
}
if [ -n "${BENCH_WINDOWS_EXE:-}" ]; then
  echo "== Windows executable given: $BENCH_WINDOWS_EXE"
elif [ "${BENCH_WINDOWS:-1}" != 0 ] && command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  echo "== build (Windows, $BENCH_BUILD-windows)"
  windows_build "$ROOT" "$BENCH_BUILD-windows" && export BENCH_WINDOWS_EXE="$BENCH_BUILD-windows/Riddlehall.exe"
fi

# The build to compare with: that commit's sources with today's bench/ folder, so both builds run
# the same benchmark programs.
if [ -n "${BENCH_BEFORE:-}" ]; then
  commit=$(git rev-parse --verify "$BENCH_BEFORE^{commit}") || exit 1
  src="$BENCH_BUILD-before-src"
  export BENCH_BEFORE_BUILD="$BENCH_BUILD-before"
  export BENCH_BEFORE="$BENCH_BEFORE (${commit:0:7})"
  echo "== build (before: $BENCH_BEFORE, $BENCH_BEFORE_BUILD)"
  # Only files whose content changed are written, so that the before build stays incremental.
  rm -rf "$src.new" && mkdir -p "$src.new" && git archive "$commit" | tar -x -C "$src.new" || exit 1
  rm -rf "$src.new/bench" && cp -a bench "$src.new/bench"
  python3 - "$src.new" "$src" <<'EOF2'
import filecmp, os, shutil, sys
new, old = sys.argv[1], sys.argv[2]
for root, _, files in os.walk(new):
    rel = os.path.relpath(root, new)
    os.makedirs(os.path.join(old, rel), exist_ok=True)
    for f in files:
        a, b = os.path.join(root, f), os.path.join(old, rel, f)
        if not os.path.exists(b) or not filecmp.cmp(a, b, shallow=False):
            shutil.copy(a, b)  # a new mtime, so that the build sees the change
for root, _, files in os.walk(old):
    rel = os.path.relpath(root, old)
    if rel.split(os.sep)[0] in (".deps", "node_modules"):
        continue
    for f in files:
        if not os.path.exists(os.path.join(new, rel, f)):
            os.remove(os.path.join(root, f))
EOF2
  rm -rf "$src.new"
  [ -e "$src/.deps" ] || ln -s "$ROOT/.deps" "$src/.deps"
  cmake -S "$src" -B "$BENCH_BEFORE_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRIDDLEHALL_TESTS=ON >/dev/null &&
    cmake --build "$BENCH_BEFORE_BUILD" -j "$(nproc)" --target riddlehall bench_word_docx || exit 1
  if [ -n "${BENCH_WINDOWS_EXE:-}" ] && [ -z "${BENCH_BEFORE_WINDOWS_EXE:-}" ]; then
    windows_build "$src" "$BENCH_BEFORE_BUILD-windows" && export BENCH_BEFORE_WINDOWS_EXE="$BENCH_BEFORE_BUILD-windows/Riddlehall.exe"
  fi
fi

rm -rf "$BENCH_OUT"
mkdir -p "$BENCH_OUT"

# Samples per step: full, or quick.
if [ "${BENCH_QUICK:-}" = 1 ]; then
  KEYS=5 PRINTLOADS=2 WORDREPS=5 PYRUNS=3 FIRSTS=5 PDFWARM=2 PDFCOLD=1 STARTS=5 WRKRUNS=1 PRINTS=10 BUILDS=300
else
  KEYS=30 PRINTLOADS=5 WORDREPS=20 PYRUNS=9 FIRSTS=20 PDFWARM=5 PDFCOLD=3 STARTS=30 WRKRUNS=3 PRINTS=40 BUILDS=2000
fi

node -e '
const fs = require("fs"), os = require("os"), { execFileSync } = require("child_process");
const v = (cmd, args) => { try { return execFileSync(cmd, args, { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"], env: { ...process.env, HOME: os.tmpdir() } }).trim().split("\n")[0]; } catch { return ""; } };
const quick = process.env.BENCH_QUICK === "1";
const load = os.loadavg();
fs.writeFileSync(process.env.BENCH_OUT + "/run.json", JSON.stringify({
  started: new Date().toISOString().replace("T", " ").slice(0, 16),
  load: load.map((x) => x.toFixed(1)).join(", "),
  compiler: v("c++", ["--version"]),
  chromium: v("chromium", ["--version"]),
  soffice: v("soffice", ["--version"]).replace(/ [0-9a-f]{20,}.*/, ""),
  wrk: v("wrk", ["-v"]).replace(/ \[.*/, ""),
  note: (quick ? "Quick run (BENCH_QUICK=1): few samples. " : "") + (load[0] > os.cpus().length * 0.5
    ? `The machine was busy (load average ${load[0].toFixed(1)} on ${os.cpus().length} cores at the start): wall-clock figures are inflated and noisy; CPU-time figures are the steadier ones. Rerun on a quiet machine for figures to compare with the goals.`
    : ""),
}));
'

step() { # name, command...: runs one benchmark; a failure is noted in the results and the run goes on
  local name=$1
  shift
  case " ${BENCH_STEPS:-$name} " in *" $name "*) ;; *)
    echo "== $name (skipped: not in BENCH_STEPS)"
    echo "not run (BENCH_STEPS=${BENCH_STEPS:-})" >"$BENCH_OUT/$name.skipped"
    return ;;
  esac
  echo "== $name"
  if ! "$@" 2> >(tee "$BENCH_OUT/$name.err" >&2); then
    cp "$BENCH_OUT/$name.err" "$BENCH_OUT/$name.failed"
    echo "run.sh: $name failed" >&2
  fi
  rm -f "$BENCH_OUT/$name.err"
}

step keystroke node bench/pages/keystroke.mjs "$KEYS"
step print node bench/pages/print.mjs "$PRINTLOADS"
[ -n "${BENCH_BEFORE_BUILD:-}" ] && step look node bench/pages/look.mjs
step word node bench/host/word.mjs "$WORDREPS" "$PYRUNS" "$FIRSTS"
step pdf node bench/pdf/pdf.mjs "$PDFWARM" "$PDFCOLD"
step host node bench/host/host.mjs "$STARTS"
step api node bench/api/api.mjs "$WRKRUNS" "$PRINTS"
step engine node bench/host/engine.mjs "$BUILDS"

node bench/host/report.mjs >bench/RESULTS.md || exit 1
echo "== wrote bench/RESULTS.md"
