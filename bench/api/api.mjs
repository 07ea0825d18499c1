// The loopback API under load: /api/ping with keep-alive for 10 s per run (wrk from Debian with
// ping.lua, which sets the token header and POST), and /api/print with a kit request of 1 MiB, the
// route's limit, one request at a time.
//
//   node bench/api/api.mjs [wrk runs] [print requests]
import { spawnSync } from "node:child_process";
import http from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";
import fs from "node:fs";
import { BUILD, releasePort, startHost, fullRoom, kitRequest, memory, figure, stats, writeGroup, fmt } from "../host/lib.mjs";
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
  // route decodes and re-encodes, so this is its heaviest request.
  const padUnit = "אבגדה הוזחט ";
  const base = Buffer.byteLength(JSON.stringify({ ...req, kit: { ...req.kit, note: "" } }));
  let note = padUnit.repeat(Math.ceil((LIMIT - base) / Buffer.byteLength(padUnit)));
  while (Buffer.byteLength(note) > LIMIT - base - 8) note = note.slice(0, -1);
  const bigBody = JSON.stringify({ ...req, kit: { ...req.kit, note } });
  if (Buffer.byteLength(bigBody) > LIMIT) throw new Error("padding overshot");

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
  figures.push(
    figure("/api/print with a 1 MiB kit request", "ms", await time(bigBody, prints), {
      below: 30,
      detail: `${Buffer.byteLength(bigBody)} bytes; full 20-station kit padded inside the kit`,
    }),
  );
  figures.push(
    figure("/api/print with the full kit request alone", "ms", await time(plainBody, prints), {
      detail: `${Buffer.byteLength(plainBody)} bytes`,
    }),
  );
  agent.destroy();
  const m = memory(host.proc.pid);
  figures.push(figure("memory (RSS) after this load", "MiB", [m.rss / 1024], { detail: `peak ${fmt(m.hwm / 1024)} MiB` }));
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
  figures.push(figure("/api/print 1 MiB, the route in process (dispatch), CPU", "ms", cpu("BM_route/1048576"), { detail: "no socket" }));
  figures.push(figure("one JSON parse (parseJson) of that request, CPU", "ms", cpu("BM_oneParse")));
  const med = (name) => fmt(stats(cpu(name)).median);
  notes.push(
    `/api/print in process, 1 MiB request, CPU medians: the whole route ${med("BM_route/1048576")} ms; its two steps readKit ${med("BM_readKit")} ms and withOptions ${med("BM_withOptions")} ms. ` +
      `For scale, on the same text: one parseJson ${med("BM_oneParse")} ms (nlohmann's parse alone ${med("BM_nlohmannParseOnly")} ms), readBody ${med("BM_readBody")}, rawMembers ${med("BM_rawMembers")}, decodeKit of the kit ${med("BM_decodeKit")} ms. The full kit alone (20 KB): ${med("BM_route/0")} ms.`,
  );
} else {
  notes.push(`bench_api_print is missing (${program}).`);
}
writeGroup("api.json", { group: "Loopback API", order: 5, figures, notes });
