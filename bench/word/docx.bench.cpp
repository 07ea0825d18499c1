// Speed of the Word kit builder on a full kit: 20 stations of every type, a final word, every
// section on. buildDocx is the whole export (document text, footer, deflate, ZIP); the other two
// show where the time goes. Compare with python_docx.py, which builds the same document.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "kit.h"
#include "word/docx.h"
#include "word/document.h"

namespace {

const Kit &fullKit() {
  static const Kit kit = [] {
    std::ifstream in(std::string(RIDDLEHALL_SOURCE_DIR) + "/tests/word/fixtures/full.json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Kit k;
    if (decodeKit(text.str(), k) || valid(k) || k.stations.size() != 20) std::abort();
    return k;
  }();
  return kit;
}

void BM_buildDocx(benchmark::State &state) {
  const Kit &kit = fullKit();
  std::string bytes;
  for (auto _ : state) {
    if (buildDocx(kit, true, true, true, true, true, true, bytes)) state.SkipWithError("buildDocx failed");
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["docx_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_buildDocx)->Unit(benchmark::kMicrosecond);

void BM_documentXML(benchmark::State &state) {
  const Kit &kit = fullKit();
  size_t size = 0;
  for (auto _ : state) {
    const std::string xml = word::documentXML(kit, true, true, true, true, true, true);
    size = xml.size();
    benchmark::DoNotOptimize(xml.data());
  }
  state.counters["xml_bytes"] = static_cast<double>(size);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_documentXML)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
