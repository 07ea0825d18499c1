// Fuzz target: the JSON reader. Whatever the bytes, the strict scan, nlohmann's parse, the streaming
// canonical writer and the re-indenter agree with each other, and what they write is JSON again.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "fuzz.h"
#include "json_util.h"

namespace {

// Input that nlohmann reads the same way as we do: no NUL (which ends its input) and no lone
// surrogate escape (which we repair first).
bool plain(const std::string &s) {
  if (s.find('\0') != std::string::npos) return false;
  for (size_t i = s.find("\\u"); i != std::string::npos; i = s.find("\\u", i + 1)) {
    const char c = i + 2 < s.size() ? static_cast<char>(s[i + 2] | 0x20) : 0;
    if (c == 'd') return false;
  }
  return repairUtf8(s) == s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  json value;
  const bool whole = isJson(text);
  FUZZ_CHECK(whole == !parseJson(text, value), text);
  const auto brackets = std::count(text.begin(), text.end(), '[') + std::count(text.begin(), text.end(), '{');
  if (plain(text) && brackets < kMaxJsonDepth) {
    // Below the depth bound, nlohmann's own verdict is ours.
    FUZZ_CHECK(json::accept(text) == whole, text);
  }
  if (whole) {
    const std::string safe = safeJSON(text);
    FUZZ_CHECK(safe == canonical(value), text);
    FUZZ_CHECK(safe.find_first_of("<>&") == std::string::npos, text);
    FUZZ_CHECK(isJson(safe), text);
    const std::string indented = reformatRaw(text, 2, 1), compact = reformatRaw(text, 0);
    json back;
    FUZZ_CHECK(!parseJson(indented, back) && back == value, text);
    FUZZ_CHECK(!parseJson(compact, back) && back == value, text);
    FUZZ_CHECK(reformatRaw(indented, 2, 1) == indented, text);
    if (value.is_object()) {
      std::vector<RawMember> members;
      FUZZ_CHECK(!objectMembers(text, members), text);
      FUZZ_CHECK(members.size() >= value.size(), text);
      for (const RawMember &m : members) FUZZ_CHECK(isJson(m.value), text);
      FUZZ_CHECK(isJson(canonicalWith(text, "options", "{\"a\":1}")), text);
    }
  }
  std::vector<RawMember> members;
  if (!objectMembers(text, members)) FUZZ_CHECK(whole && value.is_object(), text);
  std::vector<std::string_view> elements;
  if (!arrayElements(text, elements)) FUZZ_CHECK(whole && value.is_array() && elements.size() == value.size(), text);
  std::string raw;
  if (!firstValue(text, raw)) FUZZ_CHECK(isJson(raw), text);
  return 0;
}
