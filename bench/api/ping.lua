-- wrk script: POST /api/ping with the program's token (from RIDDLEHALL_TOKEN), and at the end one
-- JSON line with the totals and the latency percentiles, which bench/api/api.mjs reads.
wrk.method = "POST"
wrk.path = "/api/ping"
wrk.headers["X-Token"] = os.getenv("RIDDLEHALL_TOKEN")
wrk.headers["Content-Type"] = "application/json"
wrk.body = "{}"

done = function(summary, latency, requests)
  local e = summary.errors
  io.write(string.format(
    'JSON {"requests":%d,"duration_us":%d,"bytes":%d,"connect":%d,"read":%d,"write":%d,"status":%d,"timeout":%d,' ..
    '"p50_us":%d,"p90_us":%d,"p99_us":%d,"max_us":%d}\n',
    summary.requests, summary.duration, summary.bytes, e.connect, e.read, e.write, e.status, e.timeout,
    latency:percentile(50), latency:percentile(90), latency:percentile(99), latency.max))
end
