// The loopback API under load: /api/ping with keep-alive for 10 s per run (wrk from Debian with
// ping.lua, which sets the token header and POST), and /api/print with kit requests of 1 MiB, the
// route's limit, in four shapes (one long string, many small objects, numbers, short strings), one
// request at a time.
//
//   node bench/api/api.mjs [wrk runs] [print requests]
import { spawnSync } from "node:child_process";
import http from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";
import fs from "node:fs";
import { BUILD, releasePort, startHost, fullRoom, limitRoom, kitRequest, memory, figure, stats, writeGroup, fmt, sleep } from "../host/lib.mjs";
import { gbench } from "../host/gbench.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const wrkRuns = Number(process.argv[2]) || 3;
const prints = Number(process.argv[3]) || 40;
const LIMIT = 1048576;
const WRK = { threads: 2, connections: 8, seconds: 10 };

const figures = [];
const notes = [];
const host = await startHost();
try {
  // ---------------------------------------------------------------- /api/ping, keep-alive
  const rps = [];
  const runs = [];
  for (let i = 0; i < wrkRuns; i++) {
    const r = spawnSync(
      "wrk",
      [`-t${WRK.threads}`, `-c${WRK.connections}`, `-d${WRK.seconds}s`, "-s", path.join(here, "ping.lua"), host.url],
      { env: { ...process.env, RIDDLEHALL_TOKEN: host.token }, encoding: "utf8" },
    );
    const line = (r.stdout || "").split("\n").find((l) => l.startsWith("JSON "));
    if (r.status !== 0 || !line) throw new Error("wrk failed: " + r.stdout + r.stderr);
    const w = JSON.parse(line.slice(5));
    w.errors = w.connect + w.read + w.write + w.status + w.timeout;
    w.rps = w.requests / (w.duration_us / 1e6);
    w.nonOk = Number((r.stdout.match(/Non-2xx or 3xx responses: (\d+)/) || [])[1] || 0);
    runs.push(w);
    rps.push(w.rps);
  }
  const errors = runs.reduce((s, w) => s + w.errors + w.nonOk, 0);
  figures.push(
    figure(`/api/ping requests per second (keep-alive, ${WRK.seconds} s, ${WRK.connections} connections)`, "req/s", rps, {
      above: 20000,
      goal: "≥ 20 000 req/s, no error",
      detail: `errors ${errors}; latency p50 ${fmt(runs[0].p50_us / 1000)} ms, p99 ${fmt(runs[0].p99_us / 1000)} ms (first run)`,
    }),
  );
  if (errors) figures[figures.length - 1].ok = false;
  notes.push(
    `wrk -t${WRK.threads} -c${WRK.connections} -d${WRK.seconds}s on the same 2 cores as the program; per run: ` +
      runs.map((w) => `${Math.round(w.rps)} req/s, ${w.errors} socket/status errors, ${w.nonOk} non-2xx`).join("; ") + ".",
  );

  // ---------------------------------------------------------------- /api/print, 1 MiB
  const req = await kitRequest(await fullRoom());
  const plainBody = JSON.stringify(req);
  // Pad the kit with a member the host ignores, up to the route's limit: the kit is the part the
  // route decodes and re-encodes, so this is its heaviest request. The padding comes in the shapes
  // a parser meets: one long string (the cheapest to parse), many small objects, many numbers, many
  // short strings.
  const base = Buffer.byteLength(JSON.stringify({ ...req, kit: { ...req.kit, note: "" } }));
  const room = LIMIT - base - 8;
  const units = {
    "one long string": null,
    "many small objects": (i) => ({ n: i, t: "אב", ok: true }),
    "many numbers": (i) => (i % 2 ? i * 7919 : i / 8),
    "many short strings": (i) => "תחנה " + (i % 100),
  };
  const padded = (shape) => {
    const unit = units[shape];
    let note;
    if (!unit) {
      const padUnit = "אבגדה הוזחט ";
      note = padUnit.repeat(Math.ceil(room / Buffer.byteLength(padUnit)));
      while (Buffer.byteLength(note) > room) note = note.slice(0, -1);
    } else {
      // the same unit over and over, one per element, until the next one would pass the limit
      note = [];
      for (let i = 0, size = 2; ; i++) {
        const next = Buffer.byteLength(JSON.stringify(unit(i))) + (i ? 1 : 0);
        if (size + next > room) break;
        note.push(unit(i));
        size += next;
      }
    }
    const body = JSON.stringify({ ...req, kit: { ...req.kit, note } });
    if (Buffer.byteLength(body) > LIMIT) throw new Error("padding overshot");
    return body;
  };
  const bigBody = padded("one long string");

  const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
  const post = (body) =>
    new Promise((resolve, reject) => {
      const t0 = process.hrtime.bigint();
      const r = http.request(
        `${host.url}/api/print`,
        { method: "POST", agent, headers: { "X-Token": host.token, "Content-Type": "application/json", "Content-Length": Buffer.byteLength(body) } },
        (res) => {
          let text = "";
          res.setEncoding("utf8");
          res.on("data", (d) => (text += d));
          res.on("end", () => {
            const ms = Number(process.hrtime.bigint() - t0) / 1e6;
            if (res.statusCode !== 200 || !text.includes("/print?k=")) reject(new Error(`/api/print answered ${res.statusCode}: ${text}`));
            else resolve(ms);
          });
        },
      );
      r.on("error", reject);
      r.end(body);
    });
  const time = async (body, n) => {
    for (let i = 0; i < 5; i++) await post(body);
    const xs = [];
    for (let i = 0; i < n; i++) xs.push(await post(body));
    return xs;
  };
  // Resident memory a moment after a load, when the program should have given back what it took,
  // and where it lies (/proc/<pid>/smaps): the C library's heap, other anonymous memory (thread
  // stacks, large blocks mapped apart), and file pages: the executable's (code and the built-in
  // pages) and the shared libraries'.
  const settled = async () => {
    await sleep(1000);
    const m = memory(host.proc.pid);
    const parts = { heap: 0, anon: 0, exe: 0, libs: 0 };
    const exe = fs.readlinkSync(`/proc/${host.proc.pid}/exe`);
    let kind = "anon";
    for (const line of fs.readFileSync(`/proc/${host.proc.pid}/smaps`, "utf8").split("\n")) {
      const head = line.match(/^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/);
      if (head) kind = head[1] === "[heap]" ? "heap" : head[1] === "" || head[1].startsWith("[") ? "anon" : head[1] === exe ? "exe" : "libs";
      const rss = line.match(/^Rss:\s+(\d+) kB/);
      if (rss) parts[kind] += Number(rss[1]);
    }
    m.where = `heap ${fmt(parts.heap / 1024)}, other anonymous ${fmt(parts.anon / 1024)}, the executable's file pages ${fmt(parts.exe / 1024)}, the libraries' ${fmt(parts.libs / 1024)} MiB`;
    return m;
  };
  const memoryFigures = [];
  for (const shape of Object.keys(units)) {
    const body = shape === "one long string" ? bigBody : padded(shape);
    figures.push(
      figure(`/api/print with a 1 MiB kit request, ${shape}`, "ms", await time(body, prints), {
        below: 30,
        detail: `${Buffer.byteLength(body)} bytes; full 20-station kit padded inside the kit with ${shape}`,
      }),
    );
    const m = await settled();
    memoryFigures.push(figure(`memory (RSS) 1 s after ${prints + 5} requests of 1 MiB, ${shape}`, "MiB", [m.rss / 1024], { below: 8, detail: `peak so far ${fmt(m.hwm / 1024)} MiB; ${m.threads} threads; ${m.where}` }));
  }

  // /api/docx, the Word export as the editor asks for it: the room with every text at its limit.
  const docxBody = JSON.stringify(await kitRequest(await limitRoom(20)));
  const exportTimes = [];
  for (let i = 0; i < Math.max(5, prints / 4); i++) {
    const t0 = process.hrtime.bigint();
    const r = await host.api("/api/docx", docxBody);
    if (r.status !== 200) throw new Error(`/api/docx answered ${r.status}: ${r.text}`);
    exportTimes.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  figures.push(figure("/api/docx, 20 stations every text at its limit, at the client", "ms", exportTimes, { detail: `${Buffer.byteLength(docxBody)}-byte request; includes writing the file` }));
  {
    const m = await settled();
    memoryFigures.push(figure(`memory (RSS) 1 s after ${exportTimes.length} Word exports`, "MiB", [m.rss / 1024], { below: 8, detail: `peak so far ${fmt(m.hwm / 1024)} MiB; ${m.where}` }));
  }
  figures.push(...memoryFigures);
  figures.push(
    figure("/api/print with the full kit request alone", "ms", await time(plainBody, prints), {
      detail: `${Buffer.byteLength(plainBody)} bytes`,
    }),
  );
  agent.destroy();
  const m = await settled();
  figures.push(figure("memory (RSS) 1 s after all of this load", "MiB", [m.rss / 1024], { below: 8, detail: `peak ${fmt(m.hwm / 1024)} MiB; ${m.where}` }));
} finally {
  await host.stop();
  releasePort();
}

// ---------------------------------------------------------------- /api/print in process
// The same route without the socket, and its steps, from bench_api_print.
const program = path.join(BUILD, "bench", "bench_api_print");
if (fs.existsSync(program)) {
  const rows = gbench(program, { repetitions: 5 });
  const cpu = (name) => rows[name].map((r) => r.cpu);
  const shapes = ["one long string", "many small objects", "many numbers", "many short strings"];
  shapes.forEach((shape, i) => {
    figures.push(figure(`/api/print 1 MiB, ${shape}, the route in process (dispatch), CPU`, "ms", cpu(`BM_route/1048576/${i}`), { below: 30, detail: "no socket" }));
  });
  shapes.forEach((shape, i) => figures.push(figure(`one JSON parse (parseJson) of that request, ${shape}, CPU`, "ms", cpu(`BM_oneParse/${i}`))));
  const med = (name) => fmt(stats(cpu(name)).median);
  notes.push(
    `/api/print in process, 1 MiB request of one long string, CPU medians: the whole route ${med("BM_route/1048576/0")} ms; its two steps readKit ${med("BM_readKit")} ms and withOptions ${med("BM_withOptions")} ms. ` +
      `For scale, on the same text: nlohmann's parse alone ${med("BM_nlohmannParseOnly")} ms, readBody ${med("BM_readBody")}, rawMembers ${med("BM_rawMembers")}, decodeKit of the kit ${med("BM_decodeKit")} ms. The full kit alone (20 KB): ${med("BM_route/0/0")} ms.`,
  );
} else {
  notes.push(`bench_api_print is missing (${program}).`);
}
writeGroup("api.json", { group: "Loopback API", order: 5, figures, notes });
