// UTF-8 text: checking, repairing, counting and trimming; see utf8.h.
#include "utf8.h"

bool soundUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80)
      ++i;
    else if (const size_t len = utf8SequenceLength(text, i))
      i += len;
    else
      return false;
  }
  return true;
}

std::string repairUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t from = 0; // the start of the sound run not copied yet: runs are copied whole
  for (size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    if (const size_t len = utf8SequenceLength(text, i)) {
      i += len;
      continue;
    }
    out.append(text.substr(from, i - from));
    out += "\xEF\xBF\xBD";
    from = ++i;
  }
  out.append(text.substr(from));
  return out;
}

size_t codePoints(std::string_view text) {
  size_t n = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

namespace {

// Length of the white-space character at s[i] (UTF-8), or 0 when there is none.
size_t spaceAt(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
  const unsigned c = b(i);
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  if (c == 0xC2 && (b(i + 1) == 0x85 || b(i + 1) == 0xA0)) return 2;
  if (c == 0xE1 && b(i + 1) == 0x9A && b(i + 2) == 0x80) return 3; // U+1680
  if (c == 0xE2 && b(i + 1) == 0x80) {                             // U+2000-200A, U+2028, U+2029, U+202F
    const unsigned d = b(i + 2);
    if ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF) return 3;
  }
  if (c == 0xE2 && b(i + 1) == 0x81 && b(i + 2) == 0x9F) return 3; // U+205F
  if (c == 0xE3 && b(i + 1) == 0x80 && b(i + 2) == 0x80) return 3; // U+3000
  return 0;
}

} // namespace

std::string trimSpace(std::string_view text) {
  size_t start = 0;
  for (size_t n; start < text.size() && (n = spaceAt(text, start)) > 0;) start += n;
  size_t end = start;
  for (size_t i = start; i < text.size();) {
    const size_t n = spaceAt(text, i);
    if (n == 0) {
      ++i;
      while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
      end = i;
    } else {
      i += n;
    }
  }
  return std::string(text.substr(start, end - start));
}
