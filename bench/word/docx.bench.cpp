// Speed of the Word kit builder. buildDocx is the whole export (document text, footer, deflate, ZIP).
//
// Each kit is measured three ways:
//   BM_docxFresh/KIT     buildDocx into a fresh output string each call, dropped after it: what the
//                        /api/docx route does for every request (its steady state)
//   BM_docxReused/KIT    buildDocx into one output string kept across calls (what this benchmark
//                        measured before; it flatters the route, which never reuses one)
//   BM_documentXML/KIT   the document text alone
// with the page faults per call as a counter. The kits: "full" is tests/word/fixtures/full.json (20
// stations of every type, a final word); every file KIT.json in BENCH_KIT_DIR is one more (bench/host/
// word.mjs writes there the rooms with every text at its limit, of 10 and 20 stations).
//
// The first call in a process pays for more (the program's pages, the allocator's first growth):
//   bench_word_docx --first KIT.json
// decodes the kit, makes exactly one buildDocx call with a fresh output string and prints
//   {"cpu_ms":..,"wall_ms":..,"faults":..,"bytes":..}
// bench/host/word.mjs starts it many times for the distribution. Compare with python_docx.py, which
// builds the full kit's document with python-docx. bench_word_docx --write KIT.json OUT.docx writes
// the package, so that two builds' bytes can be compared.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "kit.h"
#include "word/document.h"
#include "word/docx.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

Kit loadKit(const std::string &path) {
  Kit k;
  if (decodeKit(readFile(path), k) || valid(k)) {
    std::fprintf(stderr, "bench_word_docx: %s is not a valid kit\n", path.c_str());
    std::exit(2);
  }
  return k;
}

long faults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt + u.ru_majflt;
}

double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void setFaults(benchmark::State &state, long before) {
  state.counters["faults"] = benchmark::Counter(static_cast<double>(faults() - before), benchmark::Counter::kAvgIterations);
}

void docxFresh(benchmark::State &state, const Kit *kit) {
  size_t size = 0;
  const long before = faults();
  for (auto _ : state) {
    std::string bytes; // as the route: a new string per request, freed after it is written out
    if (buildDocx(*kit, true, true, true, true, true, true, bytes)) state.SkipWithError("buildDocx failed");
    benchmark::DoNotOptimize(bytes.data());
    size = bytes.size();
  }
  setFaults(state, before);
  state.counters["docx_bytes"] = static_cast<double>(size);
}

void docxReused(benchmark::State &state, const Kit *kit) {
  std::string bytes;
  const long before = faults();
  for (auto _ : state) {
    if (buildDocx(*kit, true, true, true, true, true, true, bytes)) state.SkipWithError("buildDocx failed");
    benchmark::DoNotOptimize(bytes.data());
  }
  setFaults(state, before);
  state.counters["docx_bytes"] = static_cast<double>(bytes.size());
}

void documentXML(benchmark::State &state, const Kit *kit) {
  size_t size = 0;
  const long before = faults();
  for (auto _ : state) {
    const std::string xml = word::documentXML(*kit, true, true, true, true, true, true);
    size = xml.size();
    benchmark::DoNotOptimize(xml.data());
  }
  setFaults(state, before);
  state.counters["xml_bytes"] = static_cast<double>(size);
}

int firstCall(const std::string &path) {
  const Kit kit = loadKit(path);
  const long f0 = faults();
  const double c0 = cpuMs();
  const auto w0 = std::chrono::steady_clock::now();
  std::string bytes;
  const bool failed = static_cast<bool>(buildDocx(kit, true, true, true, true, true, true, bytes));
  const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count();
  const double cpu = cpuMs() - c0;
  const long f = faults() - f0;
  if (failed) return 1;
  std::printf("{\"cpu_ms\":%.4f,\"wall_ms\":%.4f,\"faults\":%ld,\"bytes\":%zu}\n", cpu, wall, f, bytes.size());
  return 0;
}

// Writes the package of a kit to a file, so that two builds' bytes can be compared.
int writePackage(const std::string &kitPath, const std::string &outPath) {
  std::string bytes;
  if (buildDocx(loadKit(kitPath), true, true, true, true, true, true, bytes)) return 1;
  std::ofstream(outPath, std::ios::binary) << bytes;
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  platform::limitMemoryPools(); // the allocator as the program sets it up
  if (argc == 3 && std::string(argv[1]) == "--first") return firstCall(argv[2]);
  if (argc == 4 && std::string(argv[1]) == "--write") return writePackage(argv[2], argv[3]);

  static std::vector<std::pair<std::string, Kit>> kits; // lives as long as the benchmarks
  kits.emplace_back("full", loadKit(std::string(RIDDLEHALL_SOURCE_DIR) + "/tests/word/fixtures/full.json"));
  if (const char *dir = std::getenv("BENCH_KIT_DIR"); dir && *dir) {
    std::vector<fs::path> files;
    for (const auto &e : fs::directory_iterator(dir))
      if (e.path().extension() == ".json") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto &f : files) kits.emplace_back(f.stem().string(), loadKit(f.string()));
  }
  for (const auto &[name, kit] : kits) {
    benchmark::RegisterBenchmark(("BM_docxFresh/" + name).c_str(), docxFresh, &kit)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BM_docxReused/" + name).c_str(), docxReused, &kit)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BM_documentXML/" + name).c_str(), documentXML, &kit)->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
