// The settings file at its largest: 200 saved rooms, each as large as a save may be (a 20-station
// room of about 128 KiB), which makes a settings file of about 50 MB. Measured: reading it at start
// (loadSettings, what stands between the start and the first page), /api/state (the first page's
// first request), and an autosave (/api/draft through dispatch: the copy, the file's text and the
// write of the whole file, flushed to disk).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "app.h"
#include "json_util.h"
#include "routes.h"
#include "settings.h"

namespace {

std::string letters(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += i % 7 == 6 ? " " : "א";
  return s;
}

// A room as the editor saves it, with every text at its limit and a 14 by 14 letter grid in each
// station, trimmed with a note to just under the save route's 131072 bytes.
std::string bigRoom() {
  ordered_json room{{"title", letters(80)}, {"theme", "chanukah"},     {"level", "hard"},
                    {"minutes", 60},        {"players", letters(80)},  {"story", letters(2000)},
                    {"goal", letters(600)}, {"message", letters(600)}, {"finalWord", letters(30)},
                    {"seed", 123456789}};
  for (int n = 1; n <= 20; ++n) {
    ordered_json grid = ordered_json::array();
    for (int r = 0; r < 14; ++r) {
      ordered_json row = ordered_json::array();
      for (int c = 0; c < 14; ++c) row.push_back("ב");
      grid.push_back(row);
    }
    room["stations"].push_back({{"type", "grid"},
                                {"title", letters(80)},
                                {"clue", letters(600)},
                                {"answer", letters(120)},
                                {"hide", letters(200)},
                                {"how", letters(300)},
                                {"hints", {letters(300), letters(300), letters(300)}},
                                {"grid", grid}});
  }
  std::string text = room.dump();
  const size_t room_left = 131072 - 400 - text.size();
  if (text.size() < 131072 - 400) {
    room["note"] = std::string(room_left - 20, 'x');
    text = room.dump();
  }
  return text;
}

struct Fixture {
  std::filesystem::path home;
  App app;
  Fixture() {
    home = std::filesystem::temp_directory_path() / "riddlehall-bench-settings";
    std::filesystem::remove_all(home);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    app.token = std::string(48, 'a');
    app.ping = Clock::now();
    Settings s;
    s.accepted = true;
    s.draft = R"({"room":{"title":"טיוטה"},"id":""})";
    s.rooms.emplace();
    const std::string room = bigRoom();
    for (int i = 0; i < 200; ++i) {
      char id[17];
      std::snprintf(id, sizeof id, "%016x", i);
      s.rooms->push_back({id, "חדר " + std::to_string(i), "5.3.2025 09:07", room});
    }
    if (saveSettings(s)) std::abort();
    app.settings = loadSettings();
  }
};

Fixture &fixture() {
  static Fixture *f = new Fixture;
  return *f;
}

Request post(const std::string &path, const std::string &body) {
  Request req;
  req.method = "POST";
  req.path = path;
  req.host = "127.0.0.1:47823";
  req.token = fixture().app.token;
  req.body = body;
  return req;
}

void BM_loadSettings(benchmark::State &state) {
  Fixture &f = fixture();
  for (auto _ : state) {
    Settings s = loadSettings();
    if (!s.rooms || s.rooms->size() != 200 || !s.notice.empty()) state.SkipWithError("not loaded whole");
    benchmark::DoNotOptimize(s.rooms->data());
  }
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(settingsPath())) / 1e6;
  (void)f;
}
BENCHMARK(BM_loadSettings)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_state(benchmark::State &state) {
  const Request req = post("/api/state", "");
  for (auto _ : state) {
    Response res = dispatch(fixture().app, req);
    if (res.status != 200) state.SkipWithError("state failed");
    benchmark::DoNotOptimize(res.body.data());
  }
}
BENCHMARK(BM_state)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_autosave(benchmark::State &state) {
  const Request req = post("/api/draft", R"({"room":{"title":"טיוטה חדשה","stations":[]},"id":""})");
  for (auto _ : state) {
    Response res = dispatch(fixture().app, req);
    if (res.status != 200) state.SkipWithError(res.body.c_str());
  }
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(settingsPath())) / 1e6;
}
BENCHMARK(BM_autosave)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
