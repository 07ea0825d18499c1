// Where /api/print spends its time, without the socket: the whole route through dispatch() for kit
// requests of 1 MiB (the route's limit) in four shapes and for the plain full kit; the route's two steps on the
// 1 MiB request (readKit: read and decode; withOptions: the stored kit with its options); and, for
// scale, the JSON helpers on the same text (first value, members, one parse, nlohmann alone).
//
// The kit is tests/word/fixtures/full.json (20 stations, every type, a final word); the 1 MiB
// request pads it with a member that the host ignores, so the padding passes through every step.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "app.h"
#include "json_util.h"
#include "kit_intake.h"
#include "platform/platform.h"
#include "routes.h"

namespace {

std::string fixture() {
  std::ifstream in(std::string(RIDDLEHALL_SOURCE_DIR) + "/tests/word/fixtures/full.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

const char *kOptions = R"({"guide":true,"pages":true,"keys":true,"hints":true,"labels":true,"diploma":true})";
const char *kGame = R"({"title":"חדר","stations":[]})";

// The shapes of the padding, as a parser meets them: one long string (the cheapest), many small
// objects, many numbers, many short strings.
enum Shape { kString, kObjects, kNumbers, kStrings };

// One element of an array padding.
std::string unit(Shape shape, size_t i) {
  if (shape == kObjects) return R"({"n":)" + std::to_string(i) + R"(,"t":"אב","ok":true})";
  if (shape == kNumbers) return i % 2 ? std::to_string(i * 7919) : std::to_string(i / 8) + ".125";
  return "\"תחנה " + std::to_string(i % 100) + "\"";
}

// A kit request of `size` bytes (0: no padding), padded inside the kit in the given shape.
std::string kitRequest(size_t size, Shape shape = kString) {
  std::string kit = fixture();
  while (!kit.empty() && kit.back() != '}') kit.pop_back();
  kit.pop_back();
  const std::string head = R"({"kit":)", tail = std::string(R"(,"game":)") + kGame + R"(,"options":)" + kOptions + "}";
  if (size == 0) return head + kit + "}" + tail;
  const bool text = shape == kString;
  const std::string open = kit + (text ? R"(,"note":")" : R"(,"note":[)"), close = text ? "\"}" : "]}";
  const size_t room = size - head.size() - open.size() - close.size() - tail.size();
  std::string pad;
  if (text) {
    const std::string piece = "אבגדה הוזחט ";
    while (pad.size() + piece.size() <= room) pad += piece;
  } else {
    for (size_t i = 0;; ++i) {
      const std::string next = (i ? "," : "") + unit(shape, i);
      if (pad.size() + next.size() > room) break;
      pad += next;
    }
  }
  while (pad.size() < room) pad += ' ';
  return head + open + pad + close + tail;
}

App &app() {
  static App *a = [] {
    auto *x = new App;
    x->token = std::string(48, 'a');
    x->ping = Clock::now();
    return x;
  }();
  return *a;
}

Request printRequest(size_t size, Shape shape = kString) {
  Request req;
  req.method = "POST";
  req.path = "/api/print";
  req.host = "127.0.0.1:47823";
  req.token = app().token;
  req.body = kitRequest(size, shape);
  return req;
}

void BM_route(benchmark::State &state) {
  const Request req = printRequest(static_cast<size_t>(state.range(0)), static_cast<Shape>(state.range(1)));
  for (auto _ : state) {
    Response res = dispatch(app(), req);
    if (res.status != 200) state.SkipWithError(("status " + std::to_string(res.status) + ": " + res.body).c_str());
    benchmark::DoNotOptimize(res.body.data());
  }
  state.counters["request_bytes"] = static_cast<double>(req.body.size());
}
BENCHMARK(BM_route)
    ->Args({0, kString})
    ->Args({1048576, kString})
    ->Args({1048576, kObjects})
    ->Args({1048576, kNumbers})
    ->Args({1048576, kStrings})
    ->Unit(benchmark::kMillisecond);

constexpr size_t kMiB = 1048576;

void BM_readBody(benchmark::State &state) {
  const Request req = printRequest(kMiB);
  std::string raw;
  for (auto _ : state) benchmark::DoNotOptimize(readBody(req, kMiB, raw));
}
BENCHMARK(BM_readBody)->Unit(benchmark::kMillisecond);

void BM_rawMembers(benchmark::State &state) {
  const std::string body = kitRequest(kMiB);
  for (auto _ : state) {
    std::map<std::string, std::string> members;
    benchmark::DoNotOptimize(rawMembers(body, members));
  }
}
BENCHMARK(BM_rawMembers)->Unit(benchmark::kMillisecond);

void BM_readKit(benchmark::State &state) {
  const Request req = printRequest(kMiB);
  for (auto _ : state) {
    KitRequest kr;
    Kit kit;
    if (readKit(req, kr, kit)) state.SkipWithError("readKit failed");
    benchmark::DoNotOptimize(kit.stations.data());
  }
}
BENCHMARK(BM_readKit)->Unit(benchmark::kMillisecond);

void BM_decodeKit(benchmark::State &state) {
  KitRequest kr;
  Kit kit;
  if (readKit(printRequest(kMiB), kr, kit)) state.SkipWithError("readKit failed");
  for (auto _ : state) {
    Kit k;
    benchmark::DoNotOptimize(decodeKit(kr.kit, k));
  }
}
BENCHMARK(BM_decodeKit)->Unit(benchmark::kMillisecond);

void BM_withOptions(benchmark::State &state) {
  KitRequest kr;
  Kit kit;
  if (readKit(printRequest(kMiB), kr, kit)) state.SkipWithError("readKit failed");
  for (auto _ : state) {
    const std::string stored = withOptions(kr);
    benchmark::DoNotOptimize(stored.data());
  }
}
BENCHMARK(BM_withOptions)->Unit(benchmark::kMillisecond);

void BM_oneParse(benchmark::State &state) {
  const std::string body = kitRequest(kMiB, static_cast<Shape>(state.range(0)));
  for (auto _ : state) {
    json v;
    benchmark::DoNotOptimize(parseJson(body, v));
  }
}
BENCHMARK(BM_oneParse)->Arg(kString)->Arg(kObjects)->Arg(kNumbers)->Arg(kStrings)->Unit(benchmark::kMillisecond);

void BM_nlohmannParseOnly(benchmark::State &state) {
  const std::string body = kitRequest(kMiB);
  for (auto _ : state) {
    json v = json::parse(body, nullptr, false);
    benchmark::DoNotOptimize(v.is_discarded());
  }
}
BENCHMARK(BM_nlohmannParseOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  platform::limitMemoryPools(); // the allocator as the program sets it up
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
