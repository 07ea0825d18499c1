// Fuzz target: the settings loader. Whatever a settings file holds, reading it never fails, what it
// saves is written as JSON in the file's own form, and that text reads back whole and unchanged. The
// corpus has files whose draft before the rooms is damaged (cut, unclosed, nested deep), one that
// starts with a byte-order mark, and one whose rooms share an id.
#include "fuzz.h"
#include "json_util.h"
#include "settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  bool damaged = false;
  const Settings s = parseSettings(text, &damaged);
  const std::string encoded = encodeSettings(s);
  FUZZ_CHECK(isJson(encoded), text);
  bool again = true;
  const Settings back = parseSettings(encoded, &again);
  FUZZ_CHECK(!again, text);
  FUZZ_CHECK(encodeSettings(back) == encoded, text);
  // Undamaged is JSON, after a byte-order mark if there is one.
  if (!damaged) FUZZ_CHECK(isJson(text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text), text);
  return 0;
}
