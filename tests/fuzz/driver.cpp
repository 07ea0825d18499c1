// A stand-alone driver for the fuzz targets where libFuzzer is not at hand: it runs every file of the
// corpus folders given, then random mutations of them. Usage:
//   fuzz_TARGET [-runs=N] [-seed=S] [-max_len=BYTES] CORPUS_FOLDER...
// The seed is printed first, so a failure can be run again exactly.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz.h"

namespace {

// Pieces that JSON readers trip over, put into inputs by the mutator.
const std::string_view kPieces[] = {"{",
                                    "}",
                                    "[",
                                    "]",
                                    "\"",
                                    ":",
                                    ",",
                                    "\\",
                                    "\\u",
                                    "\\ud83d",
                                    "\\udc00",
                                    "\\u0000",
                                    "null",
                                    "true",
                                    "-0",
                                    "1e400",
                                    "1e-400",
                                    "0.125",
                                    "18446744073709551616",
                                    "\xEF\xBF\xBD",
                                    "\xE2\x80\xA8",
                                    "\xF0\x9F\x98\x80",
                                    "\xC0",
                                    "\xFF",
                                    std::string_view("\0", 1),
                                    "\"rooms\":",
                                    "\"room\":",
                                    "\"kit\":",
                                    "\"stations\":[",
                                    "\"draft\":",
                                    "<",
                                    ">",
                                    "&",
                                    "  ",
                                    "\n",
                                    "[[[[[[[[",
                                    "{\"a\":{\"a\":{\"a\":"};

// Applies one to four random edits to its own copy of `s`, so the corpus entry stays as it was.
// Every choice is drawn from `rng`; adding, dropping or reordering a draw changes all later inputs
// for the same seed.
std::string mutate(std::string s, std::mt19937_64 &rng, size_t maxLen) {
  // Gives an index from 0 to n - 1, or 0 for n = 0 without drawing a number.
  const auto pick = [&](size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; };
  const int steps = 1 + static_cast<int>(pick(4));
  for (int k = 0; k < steps; ++k) {
    switch (pick(7)) {
    case 0: // flip a byte
      if (!s.empty()) s[pick(s.size())] ^= static_cast<char>(1u << pick(8));
      break;
    case 1: { // a piece inserted
      const std::string_view piece = kPieces[pick(std::size(kPieces))];
      // The `+ 1` lets the piece land after the last byte too, and makes this edit work on an
      // empty string.
      s.insert(pick(s.size() + 1), piece);
      break;
    }
    case 2: // a range removed
      if (!s.empty()) {
        const size_t at = pick(s.size());
        // `at` is below the size, so at least one byte is left to remove. With 10 bytes and `at`
        // 7, the bound is min(64, 3) and 1 to 3 bytes go.
        s.erase(at, 1 + pick(std::min<size_t>(64, s.size() - at)));
      }
      break;
    case 3: // a range repeated
      if (!s.empty()) {
        const size_t at = pick(s.size()), len = 1 + pick(std::min<size_t>(256, s.size() - at));
        // `substr` makes a copy first, so the range may be inserted inside or before itself.
        s.insert(pick(s.size() + 1), s.substr(at, len));
      }
      break;
    case 4: // cut short
      // The new length is below the old one: at least one byte goes, and the string may end up
      // empty.
      if (!s.empty()) s.resize(pick(s.size()));
      break;
    case 5: // a random byte set
      if (!s.empty()) s[pick(s.size())] = static_cast<char>(rng());
      break;
    default: { // a digit run or a deep nest
      const size_t at = pick(s.size() + 1);
      s.insert(at, pick(2) ? std::string(1 + pick(600), '[') : std::to_string(rng()));
    }
    }
  }
  // The cap is applied once, after the last step, so an edit may push the string past `maxLen` in
  // between.
  if (s.size() > maxLen) s.resize(maxLen);
  return s;
}

// `name` includes the equals sign. Without a match `value` keeps its default; with one, reading
// stops at the first non-digit, so "-runs=" gives 0 and only the corpus is run.
bool option(const char *arg, const char *name, unsigned long long &value) {
  const size_t n = std::strlen(name);
  if (std::strncmp(arg, name, n) != 0) return false;
  value = std::strtoull(arg + n, nullptr, 10);
  return true;
}

} // namespace

int main(int argc, char **argv) {
  unsigned long long runs = 1000, seed = static_cast<unsigned long long>(std::random_device{}()), maxLen = 65536;
  std::vector<std::string> corpus;
  for (int a = 1; a < argc; ++a) {
    // An argument that matches none of the three options is taken as a folder.
    if (option(argv[a], "-runs=", runs) || option(argv[a], "-seed=", seed) || option(argv[a], "-max_len=", maxLen))
      continue;
    std::error_code ec;
    // With `ec`, a folder that cannot be opened adds no inputs instead of throwing. Subfolders are
    // not entered.
    for (const auto &entry : std::filesystem::directory_iterator(argv[a], ec)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  // The mutation loop takes a remainder by the corpus size, so the corpus must hold at least one
  // input.
  if (corpus.empty()) corpus.emplace_back("{}");
  std::printf("fuzz: %zu corpus inputs, %llu mutations, seed %llu\n", corpus.size(), runs, seed);
  // Flushed before the first input, so that the seed is already out if the target crashes the
  // process.
  std::fflush(stdout);
  const auto run = [](const std::string &input) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.data()), input.size());
  };
  // Corpus inputs run unchanged and at full length; `maxLen` limits the mutations alone.
  for (const std::string &input : corpus) run(input);
  std::mt19937_64 rng(seed);
  const auto start = std::chrono::steady_clock::now();
  // Each mutation starts from a corpus entry, not from the previous mutation. Repeating a run
  // takes the same seed and `maxLen`, and the same corpus in the same order, since entries are
  // picked by index.
  for (unsigned long long n = 0; n < runs; ++n) run(mutate(corpus[rng() % corpus.size()], rng, maxLen));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("fuzz: done in %.1f s, no finding\n", seconds);
  return 0;
}
