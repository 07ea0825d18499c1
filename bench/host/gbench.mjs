// Runs a Google Benchmark program and returns, per benchmark name, one sample per repetition:
// { real, cpu } in milliseconds (each the mean over that repetition's iterations) and its counters.
import { spawnSync } from "node:child_process";

const toMs = { ns: 1e-6, us: 1e-3, ms: 1, s: 1000 };

export function gbench(program, { filter, repetitions = 10, minTime, env } = {}) {
  const args = ["--benchmark_format=json", `--benchmark_repetitions=${repetitions}`];
  if (filter) args.push(`--benchmark_filter=${filter}`);
  if (minTime) args.push(`--benchmark_min_time=${minTime}`);
  const r = spawnSync(program, args, { encoding: "utf8", maxBuffer: 64 << 20, env: { ...process.env, ...(env || {}) } });
  if (r.status !== 0) throw new Error(`${program} failed: ${r.stderr}`);
  const out = {};
  // a counter that is 0 in every repetition has NaN as its coefficient of variation, which JSON lacks
  const text = r.stdout.replace(/:\s*-?(?:nan|NaN|inf|Infinity)\b/g, ": null");
  for (const b of JSON.parse(text).benchmarks) {
    if (b.run_type !== "iteration") continue;
    if (b.error_occurred) throw new Error(`${program} ${b.name}: ${b.error_message}`);
    const name = b.run_name.replace(/\/(iterations:\d+|manual_time|real_time)/g, "");
    const scale = toMs[b.time_unit];
    const counters = {};
    for (const [k, v] of Object.entries(b)) if (!["name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit"].includes(k)) counters[k] = v;
    (out[name] = out[name] || []).push({ real: b.real_time * scale, cpu: b.cpu_time * scale, counters });
  }
  return out;
}
