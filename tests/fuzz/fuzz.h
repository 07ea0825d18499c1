// What every fuzz target shares: one entry point, the same one libFuzzer calls, and a check that
// stops the run with the input that broke it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace fuzz {

// Writes the input to crash-input in the working folder and aborts: a broken property is a finding.
[[noreturn]] inline void broken(const char *what, const std::string &input) {
  std::fprintf(stderr, "fuzz: %s (input of %zu bytes written to crash-input)\n", what, input.size());
  if (FILE *f = std::fopen("crash-input", "wb")) {
    std::fwrite(input.data(), 1, input.size(), f);
    std::fclose(f);
  }
  std::abort();
}

} // namespace fuzz

#define FUZZ_CHECK(cond, input)                                                                                        \
  do {                                                                                                                 \
    if (!(cond)) fuzz::broken(#cond, input);                                                                           \
  } while (0)
