// The library at its largest: 200 saved rooms, each as large as a save may be (a 20-station room of
// about 128 KiB), about 50 MB of room files beside a small index. Measured in process, through
// dispatch where a route is: reading the settings at start (loadSettings, what stands between the
// start and the first page), /api/state (the first page's first request), an autosave (/api/draft:
// the draft's own file, compressed, flushed to disk) of a small draft and of the largest, saving one
// of the rooms again and opening one (/api/rooms/save, /api/rooms/get); and for a settings file of
// one piece as earlier versions wrote it (all 50 MB in it): reading it, and the first change, which
// moves every room and the draft into files of their own. `written_KiB` is what a call wrote
// (wchar of /proc/self/io).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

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

// What this process has written so far, in bytes (every write, to any file).
double written() {
  std::ifstream io("/proc/self/io");
  std::string key;
  double value = 0;
  while (io >> key >> value)
    if (key == "wchar:") return value;
  return 0;
}

// Random Hebrew words (seeded), n bytes of them: a draft that compresses about as badly as Hebrew
// text can.
std::string randomWords(size_t n, uint32_t seed) {
  static const char *const letters[] = {"א", "ב", "ג", "ד", "ה", "ו", "ז", "ח", "ט", "י", "כ", "ל", "מ", "נ",
                                        "ס", "ע", "פ", "צ", "ק", "ר", "ש", "ת", "ך", "ם", "ן", "ף", "ץ"};
  std::string out;
  uint32_t x = seed;
  const auto next = [&] { return (x = x * 1664525u + 1013904223u) >> 8; };
  while (out.size() + 16 < n) {
    for (uint32_t k = 0, len = 2 + next() % 6; k < len; ++k) out += letters[next() % 27];
    out += ' ';
  }
  return out;
}

struct Fixture {
  std::filesystem::path home;
  App app;
  std::string room; // the room every saved room is
  Fixture() {
    home = std::filesystem::temp_directory_path() / "riddlehall-bench-settings";
    std::filesystem::remove_all(home);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    app.token = std::string(48, 'a');
    app.ping = Clock::now();
    if (saveSettings(onePiece())) std::abort();
    app.settings = loadSettings();
  }
  // The library as one record with every room inside it (as a settings file of one piece holds it).
  Settings onePiece() {
    Settings s;
    s.accepted = true;
    s.draft = R"({"room":{"title":"טיוטה"},"id":""})";
    s.rooms.emplace();
    room = bigRoom();
    for (int i = 0; i < 200; ++i) {
      char id[17];
      std::snprintf(id, sizeof id, "%016x", i);
      s.rooms->push_back({id, "חדר " + std::to_string(i), "5.3.2025 09:07", room});
    }
    return s;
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

double libraryMB() {
  double bytes = 0;
  for (const auto &e :
       std::filesystem::recursive_directory_iterator(std::filesystem::path(settingsPath()).parent_path()))
    if (e.is_regular_file()) bytes += static_cast<double>(e.file_size());
  return bytes / 1e6;
}

void BM_loadSettings(benchmark::State &state) {
  Fixture &f = fixture();
  for (auto _ : state) {
    Settings s = loadSettings();
    if (!s.rooms || s.rooms->size() != 200 || !s.notice.empty()) state.SkipWithError("not loaded whole");
    benchmark::DoNotOptimize(s.rooms->data());
  }
  state.counters["file_MB"] = libraryMB();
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

// An autosave of the given draft; a letter of it changes from one call to the next.
void autosave(benchmark::State &state, const std::string &draft) {
  Fixture &f = fixture();
  std::vector<Request> reqs;
  for (const char *letter : {"א", "ב"})
    reqs.push_back(post("/api/draft",
                        R"({"room":{"title":")" + std::string(letter) + R"(","story":")" + draft + R"("},"id":""})"));
  double bytes = 0;
  size_t n = 0;
  for (auto _ : state) {
    const double w0 = written();
    Response res = dispatch(f.app, reqs[n++ % 2]);
    bytes += written() - w0;
    if (res.status != 200) state.SkipWithError(res.body.c_str());
  }
  state.counters["written_KiB"] = bytes / 1024 / static_cast<double>(std::max<size_t>(n, 1));
  state.counters["draft_KiB"] = static_cast<double>(reqs[0].body.size()) / 1024;
  state.counters["file_MB"] = libraryMB();
}
void BM_autosave(benchmark::State &state) { autosave(state, "טיוטה חדשה"); }
BENCHMARK(BM_autosave)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_autosaveLargest(benchmark::State &state) { autosave(state, randomWords(130000, 33)); }
BENCHMARK(BM_autosaveLargest)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_roomSave(benchmark::State &state) {
  Fixture &f = fixture();
  double bytes = 0;
  size_t n = 0;
  for (auto _ : state) {
    const std::string id = (*f.app.settings.rooms)[n * 37 % 200].id;
    const Request req = post("/api/rooms/save", R"({"id":")" + id + R"(","name":"שוב","room":)" + f.room + "}");
    const double w0 = written();
    Response res = dispatch(f.app, req);
    bytes += written() - w0;
    ++n;
    if (res.status != 200) state.SkipWithError(res.body.c_str());
  }
  state.counters["written_KiB"] = bytes / 1024 / static_cast<double>(std::max<size_t>(n, 1));
}
BENCHMARK(BM_roomSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_roomGet(benchmark::State &state) {
  Fixture &f = fixture();
  size_t n = 0;
  for (auto _ : state) {
    const Request req = post("/api/rooms/get", R"({"id":")" + (*f.app.settings.rooms)[n++ * 53 % 200].id + "\"}");
    Response res = dispatch(f.app, req);
    if (res.status != 200) state.SkipWithError(res.body.c_str());
    benchmark::DoNotOptimize(res.body.data());
  }
}
BENCHMARK(BM_roomGet)->Unit(benchmark::kMillisecond)->UseRealTime();

// The library as the other benchmarks find it.
void restore(Fixture &f) {
  std::filesystem::remove_all(std::filesystem::path(settingsPath()).parent_path());
  if (saveSettings(f.onePiece())) std::abort();
  f.app.settings = loadSettings();
}

// A settings file of one piece, as earlier versions wrote it: read at start, and its first change.
void BM_onePieceLoad(benchmark::State &state) {
  Fixture &f = fixture();
  const std::filesystem::path folder = std::filesystem::path(settingsPath()).parent_path();
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  { std::ofstream(settingsPath(), std::ios::binary) << encodeSettings(f.onePiece()); }
  for (auto _ : state) {
    Settings s = loadSettings();
    if (!s.rooms || s.rooms->size() != 200 || !s.notice.empty()) state.SkipWithError("not loaded whole");
    benchmark::DoNotOptimize(s.rooms->data());
  }
  state.counters["file_MB"] = libraryMB();
  restore(f);
}
BENCHMARK(BM_onePieceLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_onePieceFirstChange(benchmark::State &state) {
  Fixture &f = fixture();
  const std::filesystem::path folder = std::filesystem::path(settingsPath()).parent_path();
  const std::string text = encodeSettings(f.onePiece());
  double bytes = 0;
  size_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(settingsPath(), std::ios::binary) << text;
    App app;
    app.token = f.app.token;
    app.settings = loadSettings();
    const double w0 = written();
    state.ResumeTiming();
    Response res = dispatch(app, post("/api/draft", R"({"room":{"title":"טיוטה חדשה","stations":[]},"id":""})"));
    state.PauseTiming();
    bytes += written() - w0;
    ++n;
    if (res.status != 200) state.SkipWithError(res.body.c_str());
    state.ResumeTiming();
  }
  state.counters["written_MB"] = bytes / 1e6 / static_cast<double>(std::max<size_t>(n, 1));
  restore(f);
}
BENCHMARK(BM_onePieceFirstChange)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
