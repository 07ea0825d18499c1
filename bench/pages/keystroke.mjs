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
// recording, commit) from the key until the frame is handed to the compositor.
//
//   node bench/pages/keystroke.mjs [rounds]
import fs from "node:fs";
import path from "node:path";
import { releasePort, startHost, fullRoom, figure, writeGroup, OUT, sleep } from "../host/lib.mjs";

const rounds = Number(process.argv[2]) || 30; // in-page samples per station and figure
const keysPerStation = 8; // traced keystrokes per station

const { launchBrowser } = await import("../../tests/pages/harness.mjs");
const room = await fullRoom();
const host = await startHost();
let browser;
try {
  browser = await launchBrowser();
  const page = await browser.newPage({ viewport: { width: 1280, height: 860 } });
  await page.goto(host.url + "/");
  await page.waitForFunction(() => typeof ED !== "undefined" && ED.st.room !== null);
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
  // Types into each station's title in turn and returns the trace's figures.
  const typeTraced = async (name) => {
    const traceFile = path.join(OUT, `keystroke-trace-${name}.json`);
    await browser.startTracing(page, {
      path: traceFile,
      categories: ["devtools.timeline", "disabled-by-default-devtools.timeline", "toplevel"],
    });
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
    return keystrokesFromTrace(JSON.parse(fs.readFileSync(traceFile, "utf8")));
  };
  const traced = await typeTraced("animated");
  await page.emulateMedia({ reducedMotion: "reduce" }); // the theme pictures stand still
  const still = await typeTraced("still");

  // The browser's own floor: the same keys in a bare text field on an empty page.
  const bare = await browser.newPage({ viewport: { width: 1280, height: 860 } });
  await bare.setContent('<!doctype html><meta charset="utf-8"><input id="f" type="text" value="תחנה מספר 1">');
  await bare.focus("#f");
  const bareFile = path.join(OUT, "keystroke-trace-bare.json");
  await browser.startTracing(bare, { path: bareFile, categories: ["devtools.timeline", "disabled-by-default-devtools.timeline", "toplevel"] });
  for (let k = 0; k < 20 * keysPerStation; k++) {
    await bare.keyboard.press(k % 2 ? "Backspace" : "KeyA");
    await sleep(60);
  }
  await browser.stopTracing();
  const floor = keystrokesFromTrace(JSON.parse(fs.readFileSync(bareFile, "utf8")));

  const ms = (xs) => xs;
  const figures = [
    figure("keystroke: station field input event + style and layout (in page)", "ms", ms(inPage.input), {
      below: 4,
      detail: "the field's own handler, then layout; every station open in turn",
    }),
    figure("keystroke: real key to its frame, main-thread wall time (trace)", "ms", traced.perKey, {
      below: 4,
      detail: `${traced.perKey.length} keys; dispatch, handler, style, layout, paint, commit`,
    }),
    figure("keystroke: real key to its frame, main-thread CPU time (trace)", "ms", traced.perKeyCpu, {
      below: 4,
      detail: "the same tasks' thread time: what the key costs when the core is not shared",
    }),
    figure("keystroke: real key to its frame, CPU, theme pictures still (reduced motion)", "ms", still.perKeyCpu, {
      below: 4,
      detail: "the same with the pictures' animations off: the keystroke's own work",
    }),
    figure("the browser's floor: the same key in a bare text field, CPU (trace)", "ms", floor.perKeyCpu, {
      detail: "an empty page with one text field: what any keystroke costs this browser here",
    }),
    figure("ED.refresh() + style and layout", "ms", inPage.layout),
    figure("ED.refresh() (EZ.build + preview DOM)", "ms", inPage.refresh),
    figure("EZ.build in Chromium", "ms", inPage.build),
  ];
  const typeRows = Object.entries(inPage.byType).map(([type, xs]) => figure(`input event, open station ${type}`, "ms", xs));
  writeGroup("pages.json", {
    group: "Keystroke path (editor page, Chromium)",
    order: 1,
    figures,
    extra: typeRows,
    breakdown: traced.breakdown,
    breakdownStill: still.breakdown,
    notes: [
      "Full 20-station room (the engine benchmark's room: every secret at its limit, 30-letter final word), loaded with ED.setRoom; each station open in turn.",
      ...(process.env.BENCH_EDITOR_CSS ? [`EXPERIMENT: extra style rules on the editor page: ${process.env.BENCH_EDITOR_CSS}`] : []),
      ...(process.env.BENCH_EDITOR_JS ? [`EXPERIMENT: script ${process.env.BENCH_EDITOR_JS} run on the editor page`] : []),
      "In-page timings use performance.now(), which Chromium rounds to 0.1 ms on a page that is not cross-origin isolated.",
      `Trace: ${traced.perKey.length} real key presses (a letter, then Backspace), 60 ms apart; per key the renderer main thread's top-level tasks from the task that dispatches the key to the end of the first frame that paints after it.`,
    ],
  });
} finally {
  if (browser) await browser.close();
  await host.stop();
  releasePort();
}

// Per keystroke, the renderer main thread's top-level tasks from the one that dispatches the key
// to the end of the first frame after it (the first task that paints), as wall time and as the
// thread's own CPU time; the breakdown by event name is CPU time (nested events overlap:
// FunctionCall runs inside EventDispatch; an event nested in one of the same name is not counted).
function keystrokesFromTrace(trace) {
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
    while (last < top.length && !paintsIn(top[last])) last++;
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
