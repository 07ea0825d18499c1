// Fuzz target: joining PDF files. Any input is refused with a message, or, alone, given back as
// it is and, twice over, joined into a file that reads again, alone and before the input once more.
#include "pdf_join.h"
#include "fuzz.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string input(reinterpret_cast<const char *>(data), size);
  std::string one;
  const Error alone = joinPdfs({input}, one);
  FUZZ_CHECK(alone ? !alone.message().empty() : one == input, input);
  std::string joined;
  if (Error e = joinPdfs({input, input}, joined)) {
    FUZZ_CHECK(!e.message().empty(), input);
    return 0;
  }
  FUZZ_CHECK(!alone, input);
  std::string again;
  FUZZ_CHECK(!joinPdfs({joined}, again), input);
  FUZZ_CHECK(!joinPdfs({joined, input}, again), input);
  return 0;
}
