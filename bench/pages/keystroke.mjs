// The editor's keystroke path in Chromium, on the real editor page served by the real program, for
// the fullest room (20 stations): what one keystroke in a station field costs.
//
// In the page, through the page's own functions (ED is the editor's shared object):
//   EZ.build        the kit builder alone, in Chromium's V8
//   ED.refresh()    EZ.build plus the preview redraw (the DOM of the paper and the status line)
//   + layout        ED.refresh() and the style and layout it leaves to the browser
//   input event     the station title field's own input handler (write the room, ED.changed(true),
//                   which is ED.refresh() plus the autosave timer, then the card head update),
//                   followed by style and layout: the whole synchronous work of a keystroke
// Every station in turn is the open one (the preview draws the open station).
//
// Then real keystrokes (keydown, input, keyup from the browser's input pipeline) with a Chromium
// trace: per keystroke, all the main thread's work (event dispatch, handler, style, layout, paint
// recording, commit) from the key until the frame is handed to the compositor, as CPU time; and, on
// the same keys, the latency from the key's timestamp to the end of that frame as the page sees it,
// with the share of keys that miss one frame (16.7 ms), and the latency to the frame that shows the
// preview changed (the editor redraws it right after the letter's frame). The whole key counts the
// editor's follow-ups too (wholeFromTrace): per burst of keys, since while keys keep coming one
// follow-up may serve several of them, and per key to the follow-up that shows it. With a before build
// (BENCH_BEFORE) the same again on that build's editor.
//
//   node bench/pages/keystroke.mjs [rounds]
import fs from "node:fs";
import path from "node:path";
import { BEFORE, EXE, releasePort, startHost, fullRoom, classRoom, figure, beforeFigure, stats, fmt, writeGroup, OUT, sleep } from "../host/lib.mjs";

const rounds = Number(process.argv[2]) || 30; // in-page samples per station and figure
const keysPerStation = 8; // traced keystrokes per station

const { launchBrowser } = await import("../../tests/pages/harness.mjs");
const room = await fullRoom();
// The heaviest room: 20 stations for 8 teams, every text at its limit, with every option.
const bigRoom = await classRoom(20, 8);
const traceCategories = ["devtools.timeline", "disabled-by-default-devtools.timeline", "toplevel"];

// Latency as the page sees it: from the key's own timestamp (when the browser took the key) to the
// end of the first frame after the text field changed (a message posted from that frame's
// animation-frame callback runs once the frame's style, layout, paint and commit are done).
// The editor brings its preview up to date right after the frame that shows the letter: the same
// latency to the end of the first frame after the preview changed is kept beside it.
const LATENCY = `(() => {
  window.__latency = [];
  window.__previewLatency = [];
  let since = null;
  let previewSince = null;
  const afterFrame = (list, t0) => requestAnimationFrame(() => {
    const ch = new MessageChannel();
    ch.port1.onmessage = () => list.push(performance.now() - t0);
    ch.port2.postMessage(0);
  });
  addEventListener("keydown", (e) => { since = previewSince = e.timeStamp; }, true);
  addEventListener("input", () => {
    if (since === null) return;
    afterFrame(window.__latency, since);
    since = null;
  }, true);
  const preview = document.getElementById("pvBody");
  if (preview) new MutationObserver(() => {
    if (previewSince === null) return;
    afterFrame(window.__previewLatency, previewSince);
    previewSince = null;
  }).observe(preview, { subtree: true, childList: true, characterData: true });
})();`;

// Every figure of one build of the program (its editor page is inside it).
async function measure(exe) {
  const host = await startHost({ exe });
  let browser;
  try {
    browser = await launchBrowser();
    const page = await browser.newPage({ viewport: { width: 1280, height: 860 } });
    await page.goto(host.url + "/");
    await page.waitForFunction(() => typeof ED !== "undefined" && ED.st.room !== null, undefined, { timeout: 120000 });
    // To try a change of the page before making it (the figures then say so): BENCH_EDITOR_CSS, extra
    // style rules; BENCH_EDITOR_JS, a script file run on the page after its own scripts.
    if (process.env.BENCH_EDITOR_CSS) await page.addStyleTag({ content: process.env.BENCH_EDITOR_CSS });
    if (process.env.BENCH_EDITOR_JS) await page.addScriptTag({ content: fs.readFileSync(process.env.BENCH_EDITOR_JS, "utf8") });
    await page.evaluate((r) => ED.setRoom(r, ""), room);
    const loaded = await page.evaluate(() => ({ stations: ED.st.kit.stations.length, problems: ED.st.kit.problems }));
    if (loaded.stations !== 20 || loaded.problems !== 0) throw new Error("the full room did not load: " + JSON.stringify(loaded));

    // ---------------------------------------------------------------- in-page timings
    const inPage = await page.evaluate((rounds) => {
      const S = ED.st;
      const out = { build: [], refresh: [], layout: [], input: [], byType: {} };
      const titleField = () => document.querySelector('#stations .card.open .card-body input[type="text"]');
      for (let s = 0; s < S.room.stations.length; s++) {
        S.open = s;
        ED.drawStations();
        ED.refresh();
        const field = titleField();
        const type = S.room.stations[s].type;
        const base = field.value;
        const one = (record) => {
          let t = performance.now();
          EZ.build(S.room);
          const build = performance.now() - t;

          t = performance.now();
          ED.refresh();
          const refresh = performance.now() - t;

          t = performance.now();
          ED.refresh();
          void document.body.offsetHeight; // style and layout, as the next frame would do them
          const layout = performance.now() - t;

          field.value = field.value === base ? base + "א" : base;
          t = performance.now();
          field.dispatchEvent(new Event("input", { bubbles: true }));
          void document.body.offsetHeight;
          const input = performance.now() - t;
          if (record) {
            out.build.push(build);
            out.refresh.push(refresh);
            out.layout.push(layout);
            out.input.push(input);
            (out.byType[type] = out.byType[type] || []).push(input);
          }
        };
        for (let i = 0; i < 5; i++) one(false);
        for (let i = 0; i < rounds; i++) one(true);
        field.value = base;
        field.dispatchEvent(new Event("input", { bubbles: true }));
      }
      clearTimeout(S.saveTimer);
      return out;
    }, rounds);

    // ---------------------------------------------------------------- real keystrokes, traced
    fs.mkdirSync(OUT, { recursive: true });
    await page.evaluate(LATENCY);
    const tag = exe === EXE ? "" : "-before";
    // Types into each station's title in turn and returns the trace's figures and the latencies.
    const typeTraced = async (name) => {
      const traceFile = path.join(OUT, `keystroke-trace-${name}${tag}.json`);
      await page.evaluate(() => (window.__latency.length = window.__previewLatency.length = 0));
      await browser.startTracing(page, { path: traceFile, categories: traceCategories });
      for (let s = 0; s < 20; s++) {
        await page.evaluate((s) => {
          ED.st.open = s;
          ED.drawStations();
          ED.refresh();
          document.querySelector('#stations .card.open .card-body input[type="text"]').focus();
        }, s);
        await sleep(120);
        for (let k = 0; k < keysPerStation; k++) {
          await page.keyboard.press(k % 2 ? "Backspace" : "KeyA");
          await sleep(60);
        }
        await sleep(100);
      }
      await browser.stopTracing();
      const { latency, previewLatency } = await page.evaluate(() => ({ latency: window.__latency.slice(), previewLatency: window.__previewLatency.slice() }));
      return { ...keystrokesFromTrace(JSON.parse(fs.readFileSync(traceFile, "utf8"))), latency, previewLatency };
    };
    const traced = await typeTraced("animated");
    await page.emulateMedia({ reducedMotion: "reduce" }); // the theme pictures stand still
    const still = await typeTraced("still");

    // The heaviest room, typing in its longest clue (a text area of the open station).
    await page.emulateMedia({ reducedMotion: "no-preference" });
    const bigOpen = await page.evaluate((r) => {
      ED.setRoom(r, "");
      const S = ED.st;
      let best = 0;
      S.room.stations.forEach((st, i) => {
        if (String(st.clue || "").length > String(S.room.stations[best].clue || "").length) best = i;
      });
      S.open = best;
      ED.drawStations();
      ED.refresh();
      return { stations: S.kit.stations.length, teams: (S.room.teams || []).length, problems: S.kit.problems, station: best + 1, clue: String(S.room.stations[best].clue).length };
    }, bigRoom);
    if (bigOpen.stations !== 20 || bigOpen.teams !== 8 || bigOpen.problems !== 0) throw new Error("the 20 × 8 room did not load: " + JSON.stringify(bigOpen));
    const bigFile = path.join(OUT, `keystroke-trace-big${tag}.json`);
    await page.evaluate(() => (window.__latency.length = window.__previewLatency.length = 0));
    await browser.startTracing(page, { path: bigFile, categories: traceCategories });
    for (let round = 0; round < 20; round++) {
      await page.evaluate(() => {
        const f = document.querySelector('#stations .card.open .card-body textarea[data-key="clue"]');
        f.focus();
        f.setSelectionRange(f.value.length, f.value.length);
      });
      await sleep(120);
      for (let k = 0; k < keysPerStation; k++) {
        await page.keyboard.press(k % 2 ? "Backspace" : "KeyA");
        await sleep(60);
      }
      await sleep(100);
    }
    await browser.stopTracing();
    const bigLat = await page.evaluate(() => ({ latency: window.__latency.slice(), previewLatency: window.__previewLatency.slice() }));
    const bigTrace = JSON.parse(fs.readFileSync(bigFile, "utf8"));
    const big = { ...keystrokesFromTrace(bigTrace), whole: wholeFromTrace(bigTrace), ...bigLat, open: bigOpen };
    traced.whole = wholeFromTrace(JSON.parse(fs.readFileSync(path.join(OUT, `keystroke-trace-animated${tag}.json`), "utf8")));

    // The browser's own floor: the same keys in a bare text field on an empty page.
    const bare = await browser.newPage({ viewport: { width: 1280, height: 860 } });
    await bare.setContent('<!doctype html><meta charset="utf-8"><input id="f" type="text" value="תחנה מספר 1">');
    await bare.evaluate(LATENCY);
    await bare.focus("#f");
    const bareFile = path.join(OUT, `keystroke-trace-bare${tag}.json`);
    await browser.startTracing(bare, { path: bareFile, categories: traceCategories });
    for (let k = 0; k < 20 * keysPerStation; k++) {
      await bare.keyboard.press(k % 2 ? "Backspace" : "KeyA");
      await sleep(60);
    }
    await browser.stopTracing();
    const floor = { ...keystrokesFromTrace(JSON.parse(fs.readFileSync(bareFile, "utf8"))), latency: await bare.evaluate(() => window.__latency.slice()) };
    return { inPage, traced, still, floor, big };
  } finally {
    if (browser) await browser.close();
    await host.stop();
  }
}

const FRAME = 16.7;
const over = (xs) => (xs.length ? (100 * xs.filter((x) => x > FRAME).length) / xs.length : NaN);
// The figures that compare builds: the whole key, as the user meets it.
function keyFigures(m) {
  const lat = m.traced.latency;
  const share = over(lat);
  const latency = figure("keystroke: real key to its painted frame, latency", "ms", lat, {
    goal: `≥ 95 % of keys < ${FRAME} ms`,
    detail: `${lat.length} keys; ${lat.filter((x) => x > FRAME).length} over ${FRAME} ms; from the key's timestamp to the end of the first frame after the field changed, as the page sees it`,
  });
  latency.ok = lat.length ? share <= 5 : false;
  const shareFig = { ...figure(`keystroke: share of keys over ${FRAME} ms (one frame)`, "%", [share]), n: lat.length, p10: NaN, p90: NaN, min: NaN, max: NaN, goal: "≤ 5 %", ok: lat.length ? share <= 5 : false };
  return [
    figure("keystroke: real key to its painted frame, main-thread CPU (trace)", "ms", m.traced.perKeyCpu, {
      below: 8,
      detail: `${m.traced.perKeyCpu.length} keys; the renderer main thread's CPU from the key's dispatch to the end of the first frame that paints: what the key costs when the core is not shared`,
    }),
    latency,
    shareFig,
    figure("keystroke: real key to the frame that shows the preview changed, latency", "ms", m.traced.previewLatency, {
      detail: `${m.traced.previewLatency.length} keys; ${fmt(over(m.traced.previewLatency))} % over ${FRAME} ms; from the key's timestamp to the end of the first frame after the preview paper changed`,
    }),
    figure("keystroke: the whole key, main-thread CPU of a burst of keys until its last follow-up is painted, per key (trace)", "ms", m.traced.whole.perBurstCpu, {
      below: 8,
      detail: `${m.traced.whole.perBurstCpu.length} bursts of ${keysPerStation} keys, ${m.traced.whole.followUps} follow-ups; from the first key's dispatch to the end of the frame that paints the editor's last follow-up (kit, preview, marks), divided by the keys: the letters' frames, the follow-ups and their frames`,
    }),
    figure("keystroke: one key until the follow-up that shows it is painted, main-thread CPU (trace)", "ms", m.traced.whole.perKeyCpu, {
      detail: `${m.traced.whole.perKeyCpu.length} keys; from the key's dispatch to the end of the frame after the first follow-up that runs after it; when keys share a follow-up, the later keys' own work in between is counted too`,
    }),
    ...bigFigures(m.big),
    figure("keystroke: real key to its painted frame, main-thread wall time (trace)", "ms", m.traced.perKey, {
      detail: "the same tasks' wall time: dispatch, handler, style, layout, paint, commit",
    }),
    figure("keystroke: real key to its frame, CPU, theme pictures still (reduced motion)", "ms", m.still.perKeyCpu, {
      detail: `the same with the pictures' animations off; latency median ${fmt(stats(m.still.latency).median)} ms, ${fmt(over(m.still.latency))} % of keys over ${FRAME} ms`,
    }),
    figure("keystroke: station field input event + style and layout (in page)", "ms", m.inPage.input, {
      detail: "the field's own handler, then layout; every station open in turn",
    }),
  ];
}

// The heaviest room's figures: typing in its longest clue.
function bigFigures(b) {
  const where = `the 20 × 8 room (classRoom(20, 8)), station ${b.open.station}'s clue of ${b.open.clue} characters`;
  const share = over(b.latency);
  const shareFig = { ...figure(`keystroke, 20 × 8 room: share of keys over ${FRAME} ms (one frame)`, "%", [share]), n: b.latency.length, p10: NaN, p90: NaN, min: NaN, max: NaN, goal: "≤ 5 %", ok: b.latency.length ? share <= 5 : false, detail: `${where}; from the key's timestamp to the end of the first frame after the field changed` };
  const previewShare = over(b.previewLatency);
  return [
    figure("keystroke, 20 × 8 room: the whole key, main-thread CPU of a burst of keys until its last follow-up is painted, per key (trace)", "ms", b.whole.perBurstCpu, {
      below: 8,
      detail: `${b.whole.perBurstCpu.length} bursts of ${keysPerStation} keys (${b.whole.followUps} follow-ups) in ${where}; the letters' frames, the follow-ups (kit, preview, marks) and their frames, divided by the keys`,
    }),
    figure("keystroke, 20 × 8 room: one key until the follow-up that shows it is painted, main-thread CPU (trace)", "ms", b.whole.perKeyCpu, {
      detail: `${b.whole.perKeyCpu.length} keys in ${where}; to the end of the frame after the first follow-up that runs after the key (the later keys' work in between counted too when keys share it)`,
    }),
    figure("keystroke, 20 × 8 room: real key to its painted frame, main-thread CPU (trace)", "ms", b.perKeyCpu, { detail: `${b.perKeyCpu.length} keys in ${where}` }),
    shareFig,
    figure("keystroke, 20 × 8 room: real key to the frame that shows the preview changed, latency", "ms", b.previewLatency, {
      detail: `${b.previewLatency.length} keys; ${fmt(previewShare)} % over ${FRAME} ms: the whole key as the user sees it`,
    }),
  ];
}

const after = await measure(EXE);
let before = null;
let beforeFailed = "";
if (BEFORE && fs.existsSync(BEFORE.exe)) {
  try {
    before = await measure(BEFORE.exe);
  } catch (e) {
    beforeFailed = `The before build (${BEFORE.ref}) could not be measured: ${String(e.message || e).split("\n")[0]}`;
    console.error(beforeFailed);
  }
}
releasePort();

const m = after;
const figures = [
  ...keyFigures(m),
  ...(before ? keyFigures(before).map(beforeFigure) : []),
  figure("the browser's floor: the same key in a bare text field, CPU (trace)", "ms", m.floor.perKeyCpu, {
    detail: `an empty page with one text field: what any keystroke costs this browser here; latency median ${fmt(stats(m.floor.latency).median)} ms, ${fmt(over(m.floor.latency))} % over ${FRAME} ms`,
  }),
  figure("ED.refresh() + style and layout", "ms", m.inPage.layout, { detail: "the preview's redraw, then the style and layout it leaves (forced in the page)" }),
  figure("ED.refresh() (EZ.build + preview DOM)", "ms", m.inPage.refresh, { detail: "the kit rebuilt and the preview and status line redrawn, script only" }),
  figure("EZ.build in Chromium", "ms", m.inPage.build, { detail: "the kit builder alone, in the page" }),
];
const typeRows = Object.entries(m.inPage.byType).map(([type, xs]) => figure(`input event, open station ${type}`, "ms", xs, { detail: "the title field's input handler plus style and layout, with a station of this type open" }));
writeGroup("pages.json", {
  group: "Keystroke path (editor page, Chromium)",
  order: 1,
  figures,
  extra: typeRows,
  breakdown: m.traced.breakdown,
  breakdownStill: m.still.breakdown,
  breakdownBefore: before ? before.traced.breakdown : undefined,
  notes: [
    "Full 20-station room (the engine benchmark's room: every secret at its limit, 30-letter final word), loaded with ED.setRoom; each station open in turn.",
    ...(process.env.BENCH_EDITOR_CSS ? [`EXPERIMENT: extra style rules on the editor page: ${process.env.BENCH_EDITOR_CSS}`] : []),
    ...(process.env.BENCH_EDITOR_JS ? [`EXPERIMENT: script ${process.env.BENCH_EDITOR_JS} run on the editor page`] : []),
    `The 20 × 8 room: classRoom(20, 8) of bench/host/lib.mjs (20 stations for 8 teams, every text at its limit, every option), loaded with ED.setRoom; ${m.big.perKeyCpu.length} real keys in the longest clue of the open station, 8 at a time after a click's focus, as above.`,
    "In-page timings use performance.now(), which Chromium rounds to 0.1 ms on a page that is not cross-origin isolated.",
    `Trace: ${m.traced.perKey.length} real key presses (a letter, then Backspace), 60 ms apart, 8 in each station's title field; per key the renderer main thread's top-level tasks from the task that dispatches the key to the end of the first frame that paints after it. CPU is those tasks' thread time; latency is measured in the page on the same keys (see its row) and includes waiting for the main thread and for the frame.`,
    ...(before ? [`"(before)" rows: the program built from ${BEFORE.ref}, measured in this run the same way.`] : []),
    ...(beforeFailed ? [beforeFailed] : []),
  ],
});
// The whole cost of typing, follow-ups included. The editor's follow-up to keystrokes (the kit, the
// preview, the marks) runs in a task of its own (the page's function followUp), after the frame that
// shows the letter, and while keys keep coming it may serve several of them. Keys come in bursts
// (a gap of over 150 ms starts a new one). Per burst: the renderer main thread's CPU in its
// top-level tasks from the one that dispatches the first key to the end of the first painting task
// after the burst's last follow-up, divided by the burst's keys (perBurstCpu). Per key: from its
// dispatch to the end of the first painting task after the first follow-up that starts after it
// (perKeyCpu; it counts the later keys' own work too when they share that follow-up).
function wholeFromTrace(trace) {
  const events = Array.isArray(trace) ? trace : trace.traceEvents;
  const keydowns = events.filter((e) => e.name === "EventDispatch" && e.args && e.args.data && e.args.data.type === "keydown").sort((a, b) => a.ts - b.ts);
  if (!keydowns.length) return { perKeyCpu: [], perBurstCpu: [], followUps: 0 };
  const main = `${keydowns[0].pid}:${keydowns[0].tid}`;
  const onMain = events.filter((e) => `${e.pid}:${e.tid}` === main && e.ph === "X" && typeof e.dur === "number").sort((a, b) => a.ts - b.ts);
  const tasks = onMain.filter((e) => e.name === "ThreadControllerImpl::RunTask" || e.name === "RunTask");
  const top = [];
  let end = -Infinity;
  for (const t of tasks) if (t.ts >= end) { top.push(t); end = t.ts + t.dur; }
  const at = (ts) => top.findIndex((t) => t.ts <= ts && t.ts + t.dur >= ts);
  const paints = onMain.filter((e) => e.name === "Paint").map((e) => e.ts);
  const paintsIn = (t) => paints.some((p) => p >= t.ts && p < t.ts + t.dur);
  const follows = onMain.filter((e) => e.name === "FunctionCall" && e.args && e.args.data && e.args.data.functionName === "followUp").map((e) => e.ts);
  const framed = (i) => { // the first painting task from top[i] on
    while (i < top.length && !paintsIn(top[i])) i++;
    return i < top.length ? i : -1;
  };
  const cpu = (a, b) => {
    let sum = 0;
    for (let i = a; i <= b; i++) sum += top[i].tdur || 0;
    return sum / 1000;
  };
  const perKeyCpu = [];
  for (const k of keydowns) {
    const first = at(k.ts);
    const f = follows.find((ts) => ts > k.ts);
    if (first < 0 || f === undefined) continue;
    const last = framed(at(f));
    if (last >= 0) perKeyCpu.push(cpu(first, last));
  }
  const bursts = [];
  for (const k of keydowns) {
    if (!bursts.length || k.ts - bursts[bursts.length - 1].at(-1).ts > 150000) bursts.push([]);
    bursts[bursts.length - 1].push(k);
  }
  const perBurstCpu = [];
  let followUps = 0;
  bursts.forEach((keys, b) => {
    const from = keys[0].ts;
    const until = b + 1 < bursts.length ? bursts[b + 1][0].ts : Infinity;
    const mine = follows.filter((ts) => ts > from && ts < until);
    const first = at(from);
    if (!mine.length || first < 0) return;
    const last = framed(at(mine[mine.length - 1]));
    if (last < 0) return;
    followUps += mine.length;
    perBurstCpu.push(cpu(first, last) / keys.length);
  });
  return { perKeyCpu, perBurstCpu, followUps };
}

// Per keystroke, the renderer main thread's top-level tasks from the one that dispatches the key
// to the end of the first frame after it (the first task that paints; with frames 2, the second:
// the frame after the editor's follow-up), as wall time and as the
// thread's own CPU time; the breakdown by event name is CPU time (nested events overlap:
// FunctionCall runs inside EventDispatch; an event nested in one of the same name is not counted).
function keystrokesFromTrace(trace, frames = 1) {
  const events = Array.isArray(trace) ? trace : trace.traceEvents;
  const keydowns = events.filter((e) => e.name === "EventDispatch" && e.args && e.args.data && e.args.data.type === "keydown");
  if (!keydowns.length) return { perKey: [], perKeyCpu: [], breakdown: {} };
  const main = `${keydowns[0].pid}:${keydowns[0].tid}`;
  const onMain = events.filter((e) => `${e.pid}:${e.tid}` === main && e.ph === "X" && typeof e.dur === "number").sort((a, b) => a.ts - b.ts);
  const tasks = onMain.filter((e) => e.name === "ThreadControllerImpl::RunTask" || e.name === "RunTask");
  const top = []; // outermost tasks only
  let end = -Infinity;
  for (const t of tasks) if (t.ts >= end) { top.push(t); end = t.ts + t.dur; }
  const paints = onMain.filter((e) => e.name === "Paint").map((e) => e.ts);
  const paintsIn = (t) => paints.some((p) => p >= t.ts && p < t.ts + t.dur);
  const named = ["EventDispatch", "FunctionCall", "UpdateLayoutTree", "Layout", "PrePaint", "Paint", "Layerize", "Commit", "MajorGC", "MinorGC"];
  const breakdown = Object.fromEntries(named.map((n) => [n, []]));
  const perKey = [];
  const perKeyCpu = [];
  const starts = keydowns.map((k) => k.ts).sort((a, b) => a - b);
  for (const k0 of starts) {
    const first = top.findIndex((t) => t.ts <= k0 && t.ts + t.dur >= k0);
    if (first < 0) continue;
    let last = first;
    for (let f = 0; f < frames && last < top.length; f++) {
      if (f > 0) last++;
      while (last < top.length && !paintsIn(top[last])) last++;
    }
    if (last >= top.length) continue;
    let wall = 0;
    let cpu = 0;
    for (let i = first; i <= last; i++) {
      wall += top[i].dur;
      cpu += top[i].tdur || 0;
    }
    perKey.push(wall / 1000);
    perKeyCpu.push(cpu / 1000);
    const from = top[first].ts;
    const to = top[last].ts + top[last].dur;
    for (const n of named) {
      let sum = 0;
      let until = -Infinity;
      for (const e of onMain) {
        if (e.name !== n || e.ts < from || e.ts >= to || e.ts < until) continue;
        sum += e.tdur ?? e.dur;
        until = e.ts + e.dur;
      }
      breakdown[n].push(sum / 1000);
    }
  }
  const med = {};
  for (const n of named) {
    const xs = breakdown[n].slice().sort((a, b) => a - b);
    med[n] = xs.length ? xs[Math.floor(xs.length / 2)] : 0;
  }
  return { perKey, perKeyCpu, breakdown: med };
}
