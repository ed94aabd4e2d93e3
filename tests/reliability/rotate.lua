-- wrk script of the load test: rotates over the overview and the three API
-- paths, counts answers outside 2xx, and prints one summary line to parse.
local paths = {"/", "/api/hosts", "/api/vorgaenge", "/api/secrets"}
local threads = {}

function setup(thread)
  table.insert(threads, thread)
end

function init(args)
  next_path = 0
  not_2xx = 0
end

function request()
  next_path = next_path % #paths + 1
  return wrk.format("GET", paths[next_path])
end

function response(status, headers, body)
  if status < 200 or status > 299 then
    not_2xx = not_2xx + 1
  end
end

function done(summary, latency, requests)
  local bad = 0
  for _, thread in ipairs(threads) do
    bad = bad + thread:get("not_2xx")
  end
  local e = summary.errors
  io.write(string.format(
    "korvane-load requests=%d not2xx=%d connect=%d read=%d write=%d timeout=%d status=%d " ..
    "p50ms=%.2f p99ms=%.2f maxms=%.2f seconds=%.1f\n",
    summary.requests, bad, e.connect, e.read, e.write, e.timeout, e.status,
    latency:percentile(50) / 1000, latency:percentile(99) / 1000, latency.max / 1000,
    summary.duration / 1e6))
end
