// Fuzz target: the kit intake. Any body either is refused with a message or gives a kit that passes
// its checks and a stored kit and game that are canonical JSON safe to place in a page.
#include "kit_intake.h"
#include "fuzz.h"
#include "http.h"
#include "json_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Request req;
  req.method = "POST";
  req.body.assign(reinterpret_cast<const char *>(data), size);
  KitRequest kr;
  Kit kit;
  if (Error e = readKit(req, kr, kit)) {
    FUZZ_CHECK(!e.message().empty(), req.body);
    return 0;
  }
  FUZZ_CHECK(!valid(kit), req.body);
  FUZZ_CHECK(isJson(kr.kit) && isJson(kr.options), req.body);
  FUZZ_CHECK(kr.game.empty() || isJson(kr.game), req.body);
  const std::string stored = withOptions(kr);
  FUZZ_CHECK(isJson(stored) && stored.find_first_of("<>&") == std::string::npos, req.body);
  if (usableGame(kr.game)) FUZZ_CHECK(isJson(safeJSON(kr.game)), req.body);
  return 0;
}
