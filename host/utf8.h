// UTF-8 text as it comes from outside: checked, repaired (invalid sequences become U+FFFD instead of
// being thrown), counted in code points and trimmed of Unicode white space.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not valid (an overlong form, a
// surrogate, a code point past U+10FFFF, a cut or stray byte): the well-formed byte sequences of
// the Unicode standard, tested byte by byte.
inline size_t utf8SequenceLength(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  const size_t n = s.size();
  const auto follows = [&](size_t k) { return k < n && (b(k) & 0xC0) == 0x80; };
  if (c >= 0xC2 && c <= 0xDF) return follows(i + 1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!follows(i + 1) || !follows(i + 2)) return 0;
    const unsigned char c1 = b(i + 1);
    if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0)) return 0;
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!follows(i + 1) || !follows(i + 2) || !follows(i + 3)) return 0;
    const unsigned char c1 = b(i + 1);
    if ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90)) return 0;
    return 4;
  }
  return 0;
}

// Replaces every invalid UTF-8 sequence by U+FFFD.
std::string repairUtf8(std::string_view text);
// Whether text is sound UTF-8 already (repairUtf8 would change nothing).
bool soundUtf8(std::string_view text);

// Number of Unicode code points in valid (or repaired) UTF-8 text.
size_t codePoints(std::string_view text);

// Valid UTF-8 text without the white space at both ends: ASCII white space and the Unicode spaces
// (no-break, wide, ideographic and the line separators among them).
std::string trimSpace(std::string_view text);
