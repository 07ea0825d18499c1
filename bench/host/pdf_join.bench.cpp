// How long joining the PDF files of a document printed in parts takes: one iteration reads every
// part and writes the joined file, in memory. BENCH_PDF_PARTS names the parts, in order, separated
// by colons (the parts of the heaviest kit, printed four at a time, are about 17 MB); without it the
// test fixtures are joined, a, b, a, b:
//   BENCH_PDF_PARTS=part0.pdf:part1.pdf:part2.pdf:part3.pdf build-bench/bench/bench_host_pdf_join
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pdf_join.h"

namespace {

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> parts() {
  std::vector<std::string> paths;
  if (const char *list = std::getenv("BENCH_PDF_PARTS"); list && *list) {
    std::string s = list;
    for (size_t from = 0; from <= s.size();) {
      const size_t to = std::min(s.find(':', from), s.size());
      if (to > from) paths.push_back(s.substr(from, to - from));
      from = to + 1;
    }
  } else {
    const std::string dir = RIDDLEHALL_SOURCE_DIR "/tests/host/fixtures/";
    paths = {dir + "pdf-join-a.pdf", dir + "pdf-join-b.pdf", dir + "pdf-join-a.pdf", dir + "pdf-join-b.pdf"};
  }
  std::vector<std::string> out;
  for (const std::string &p : paths) out.push_back(readFile(p));
  return out;
}

void BM_JoinPdfs(benchmark::State &state) {
  const std::vector<std::string> in = parts();
  size_t bytes = 0;
  for (const std::string &p : in) bytes += p.size();
  std::string out;
  for (auto _ : state) {
    if (Error e = joinPdfs(in, out)) {
      state.SkipWithError(e.message().c_str());
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
  state.counters["parts"] = double(in.size());
  state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_JoinPdfs)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
