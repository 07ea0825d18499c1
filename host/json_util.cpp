// JSON helpers for outside input; see json_util.h.
#include "json_util.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>

namespace {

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

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The value of four hex digits at s[i], or -1.
int hex4(std::string_view s, size_t i) {
  if (i + 4 > s.size()) return -1;
  int v = 0;
  for (size_t k = i; k < i + 4; ++k) {
    const char c = s[k];
    v <<= 4;
    if (c >= '0' && c <= '9')
      v |= c - '0';
    else if (c >= 'a' && c <= 'f')
      v |= c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      v |= c - 'A' + 10;
    else
      return -1;
  }
  return v;
}

// A browser writes half of a cut emoji as a lone surrogate escape ("\ud83d"), which the decoder
// refuses; such an escape becomes U+FFFD, as a browser would show it.
std::string repairSurrogates(std::string text) {
  if (text.find("\\u") == std::string::npos && text.find("\\U") == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!inString) {
      if (c == '"') inString = true;
      out += c;
      continue;
    }
    if (c == '"') {
      inString = false;
      out += c;
    } else if (c == '\\' && i + 1 < text.size() && text[i + 1] == 'u') {
      const int unit = hex4(text, i + 2);
      const bool high = unit >= 0xD800 && unit <= 0xDBFF;
      const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
      if (high) {
        const bool paired = i + 11 < text.size() && text[i + 6] == '\\' && text[i + 7] == 'u' &&
                            hex4(text, i + 8) >= 0xDC00 && hex4(text, i + 8) <= 0xDFFF;
        if (paired) {
          out.append(text, i, 12);
          i += 11;
          continue;
        }
      }
      if (high || low) {
        out += "\\ufffd";
        i += 5;
        continue;
      }
      out.append(text, i, 2);
      ++i;
    } else if (c == '\\' && i + 1 < text.size()) {
      out.append(text, i, 2);
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

// Writes s as a JSON string, escaping what could end a script element or confuse a parser.
void writeString(std::string &out, std::string_view s) {
  static const char *hex = "0123456789abcdef";
  out += '"';
  size_t from = 0; // the start of the run not copied yet: runs that need no escape are copied whole
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&' && c != 0xE2) continue;
    const char *escape = nullptr;
    size_t width = 1;
    switch (c) {
    case '"':
      escape = "\\\"";
      break;
    case '\\':
      escape = "\\\\";
      break;
    case '\n':
      escape = "\\n";
      break;
    case '\r':
      escape = "\\r";
      break;
    case '\t':
      escape = "\\t";
      break;
    case '<':
      escape = "\\u003c";
      break;
    case '>':
      escape = "\\u003e";
      break;
    case '&':
      escape = "\\u0026";
      break;
    case 0xE2:
      // U+2028 and U+2029 end a line in a script
      if (i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
          (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
        escape = static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
        width = 3;
      }
      break;
    default:
      break;
    }
    if (!escape && c == 0xE2) continue; // another character of that lead byte
    out.append(s.data() + from, i - from);
    if (escape) {
      out += escape;
    } else { // another control character
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
    i += width - 1;
    from = i + 1;
  }
  out.append(s.data() + from, s.size() - from);
  out += '"';
}

// Shortest text that reads back to the same double, in the form JavaScript and Go both print:
// plain digits from 1e-6 up to 1e21, d.ddde+x outside that range. Zero is "0", also when negative,
// as JavaScript writes it.
void writeNumber(std::string &out, double v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  if (v == 0) {
    out += '0';
    return;
  }
  // The shortest digits come from the scientific form; the fixed form of to_chars would write every
  // digit of the binary value instead (123456789012345683968 for 123456789012345680000).
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<size_t>(r.ptr - buf));
  const size_t e = sci.find('e');
  std::string digits;
  for (const char c : sci.substr(0, e))
    if (c != '.') digits += c;
  int exponent = 0;
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
  if (v < 0) out += '-';
  const double a = std::fabs(v);
  if (a < 1e-6 || a >= 1e21) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1, std::string::npos);
    }
    out += exponent < 0 ? "e-" : "e+";
    out += std::to_string(exponent < 0 ? -exponent : exponent);
  } else if (exponent >= 0) {
    const size_t point = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= point) {
      out += digits;
      out.append(point - digits.size(), '0');
    } else {
      out.append(digits, 0, point);
      out += '.';
      out.append(digits, point, std::string::npos);
    }
  } else {
    out += "0.";
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out += digits;
  }
}

void writeCanonical(std::string &out, const json &v) {
  switch (v.type()) {
  case json::value_t::object: {
    out += '{';
    bool first = true;
    for (const auto &[key, value] : v.items()) {
      if (!first) out += ',';
      first = false;
      writeString(out, key);
      out += ':';
      writeCanonical(out, value);
    }
    out += '}';
    break;
  }
  case json::value_t::array: {
    out += '[';
    for (size_t i = 0; i < v.size(); ++i) {
      if (i) out += ',';
      writeCanonical(out, v[i]);
    }
    out += ']';
    break;
  }
  case json::value_t::string:
    writeString(out, v.get_ref<const std::string &>());
    break;
  case json::value_t::boolean:
    out += v.get<bool>() ? "true" : "false";
    break;
  case json::value_t::number_integer:
    writeNumber(out, static_cast<double>(v.get<int64_t>()));
    break;
  case json::value_t::number_unsigned:
    writeNumber(out, static_cast<double>(v.get<uint64_t>()));
    break;
  case json::value_t::number_float:
    writeNumber(out, v.get<double>());
    break;
  default:
    out += "null";
  }
}

// Escapes "<", ">", "&" and the two line separators in the output of nlohmann's dump. They can
// only stand inside strings there, so a plain text pass is safe.
void appendForPage(std::string &out, std::string_view text) {
  size_t from = 0; // the start of the run not copied yet
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char *escaped = nullptr;
    size_t len = 1;
    if (c == '<')
      escaped = "\\u003c";
    else if (c == '>')
      escaped = "\\u003e";
    else if (c == '&')
      escaped = "\\u0026";
    else if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
             (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      escaped = text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      len = 3;
    }
    if (!escaped) continue;
    out.append(text.substr(from, i - from));
    out += escaped;
    i += len - 1;
    from = i + 1;
  }
  out.append(text.substr(from));
}

} // namespace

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

namespace {

// A strict pass over JSON text (RFC 8259) that builds nothing: it checks the grammar and the nesting
// depth, and notes whether a parse must first repair invalid UTF-8 or a lone surrogate escape. A NUL
// byte is never white space and never stands raw in a string, so it always ends the scan with an error.
struct Scanner {
  std::string_view s;
  int maxDepth = kMaxJsonDepth;
  size_t i = 0;
  bool repair = false;
  const char *error = nullptr;
  size_t errorAt = 0;

  bool fail(const char *what) {
    if (!error) {
      error = what;
      errorAt = i;
    }
    return false;
  }
  void space() {
    while (i < s.size() && isSpace(s[i])) ++i;
  }
  bool literal(std::string_view word) {
    if (s.substr(i, word.size()) != word) return fail("מילה לא מוכרת");
    i += word.size();
    return true;
  }
  bool digits() {
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return fail("מספר לא תקין");
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return true;
  }
  bool number() {
    const size_t start = i;
    if (!numberText()) return false;
    // A number beyond the range of a double is refused, as the parser refuses it.
    const std::string_view token = s.substr(start, i - start);
    if (token.size() > 300 || std::any_of(token.begin(), token.end(), [](char c) { return c == 'e' || c == 'E'; })) {
      double v = 0;
      if (std::from_chars(token.data(), token.data() + token.size(), v).ec == std::errc::result_out_of_range &&
          std::isinf(std::strtod(std::string(token).c_str(), nullptr)))
        return fail("מספר גדול מדי");
    }
    return true;
  }
  bool numberText() {
    if (s[i] == '-') ++i;
    if (i < s.size() && s[i] == '0')
      ++i;
    else if (!digits())
      return false;
    if (i < s.size() && s[i] == '.') {
      ++i;
      if (!digits()) return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
      ++i;
      if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
      if (!digits()) return false;
    }
    return true;
  }
  bool string() {
    ++i; // the opening quote
    for (;;) {
      // Plain ASCII runs are the common case.
      while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++i;
      }
      if (i >= s.size()) return fail("מחרוזת שלא נסגרה");
      const unsigned char c = static_cast<unsigned char>(s[i]);
      if (c == '"') {
        ++i;
        return true;
      }
      if (c < 0x20) return fail("תו בקרה בתוך מחרוזת");
      if (c >= 0x80) {
        const size_t len = utf8SequenceLength(s, i);
        if (len == 0) {
          repair = true;
          ++i;
        } else {
          i += len;
        }
        continue;
      }
      // An escape.
      if (i + 1 >= s.size()) return fail("מחרוזת שלא נסגרה");
      const char e = s[i + 1];
      if (e == 'u') {
        const int unit = hex4(s, i + 2);
        if (unit < 0) return fail("קוד \\u לא תקין");
        i += 6;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          const bool paired = i + 1 < s.size() && s[i] == '\\' && s[i + 1] == 'u' && hex4(s, i + 2) >= 0xDC00 &&
                              hex4(s, i + 2) <= 0xDFFF;
          if (paired)
            i += 6;
          else
            repair = true;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
          repair = true;
        }
      } else if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') {
        i += 2;
      } else {
        return fail("רצף \\ לא תקין");
      }
    }
  }
  bool value(int depth) {
    space();
    if (i >= s.size()) return fail("סוף לא צפוי");
    const char c = s[i];
    if (c == '{' || c == '[') {
      if (depth >= maxDepth) return fail("מקונן לעומק רב מדי");
      const char close = c == '{' ? '}' : ']';
      ++i;
      space();
      if (i < s.size() && s[i] == close) {
        ++i;
        return true;
      }
      for (;;) {
        if (c == '{') {
          space();
          if (i >= s.size() || s[i] != '"') return fail(i >= s.size() ? "סוף לא צפוי" : "ציפינו לשם של שדה");
          if (!string()) return false;
          space();
          if (i >= s.size() || s[i] != ':') return fail(i >= s.size() ? "סוף לא צפוי" : "ציפינו לנקודתיים");
          ++i;
        }
        if (!value(depth + 1)) return false;
        space();
        if (i >= s.size()) return fail("סוף לא צפוי");
        if (s[i] == ',') {
          ++i;
          continue;
        }
        if (s[i] == close) {
          ++i;
          return true;
        }
        return fail("תו לא צפוי");
      }
    }
    if (c == '"') return string();
    if (c == '-' || (c >= '0' && c <= '9')) return number();
    if (c == 't') return literal("true");
    if (c == 'f') return literal("false");
    if (c == 'n') return literal("null");
    return fail(c == '\0' ? "תו NUL" : "תו לא צפוי");
  }

  Error result() const {
    if (!error) return Error();
    if (std::string_view(error) == "מקונן לעומק רב מדי")
      return Error(std::string(kInvalidRoom) + ": יש בו יותר מ-" + std::to_string(maxDepth) + " רמות קינון");
    return Error("JSON לא תקין: " + std::string(error) + " (בתו " + std::to_string(errorAt + 1) + ")");
  }
};

// Scans the one value that must make up the whole text.
Scanner scanWhole(std::string_view text, int maxDepth) {
  Scanner sc{text, maxDepth};
  if (sc.value(0)) {
    sc.space();
    if (sc.i != text.size()) sc.fail(text[sc.i] == '\0' ? "תו NUL אחרי הערך" : "תוכן אחרי הערך");
  }
  return sc;
}

// Decodes a JSON string literal that starts at s[i] (already scanned) into out, as nlohmann would
// after the repairs: invalid UTF-8 bytes and lone surrogate escapes become U+FFFD. Returns the index
// after the closing quote.
size_t decodeString(std::string_view s, size_t i, std::string &out) {
  out.clear();
  ++i;
  const auto put = [&](uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  };
  for (;;) {
    // A run of plain characters, sound UTF-8 included, is copied in one go.
    const size_t run = i;
    while (i < s.size()) {
      const unsigned char c = static_cast<unsigned char>(s[i]);
      if (c < 0x80) {
        if (c == '"' || c == '\\') break;
        ++i;
      } else if (const size_t len = utf8SequenceLength(s, i)) {
        i += len;
      } else {
        break;
      }
    }
    out.append(s.data() + run, i - run);
    if (i >= s.size()) return i;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '"') return i + 1;
    if (c >= 0x80) {
      out += "\xEF\xBF\xBD"; // not UTF-8
      ++i;
      continue;
    }
    const char e = s[i + 1];
    i += 2;
    switch (e) {
    case 'b':
      out += '\b';
      break;
    case 'f':
      out += '\f';
      break;
    case 'n':
      out += '\n';
      break;
    case 'r':
      out += '\r';
      break;
    case 't':
      out += '\t';
      break;
    case 'u': {
      const int unit = hex4(s, i);
      i += 4;
      if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < s.size() && s[i] == '\\' && s[i + 1] == 'u') {
        const int low = hex4(s, i + 2);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          i += 6;
          put(0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) + (static_cast<uint32_t>(low) - 0xDC00));
          break;
        }
      }
      put(unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : static_cast<uint32_t>(unit));
      break;
    }
    default:
      out += e; // " \ /
    }
  }
}

// The index after the string literal that starts at s[i] (already scanned) when the literal is
// its own canonical form (sound UTF-8 with nothing to escape or unescape), else 0.
size_t plainStringEnd(std::string_view s, size_t i) {
  for (++i; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (c == '"') return i + 1;
      if (c < 0x20 || c == '\\' || c == '<' || c == '>' || c == '&') return 0;
      ++i;
      continue;
    }
    const size_t len = utf8SequenceLength(s, i);
    if (len == 0) return 0;
    // U+2028 and U+2029 are escaped
    if (c == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9))
      return 0;
    i += len;
  }
  return 0;
}

// In a text already checked whole, the index after the string literal that starts at s[i].
size_t skipString(std::string_view s, size_t i) {
  for (size_t from = i + 1;;) {
    const auto *quote = static_cast<const char *>(std::memchr(s.data() + from, '"', s.size() - from));
    if (!quote) return s.size();
    const size_t at = static_cast<size_t>(quote - s.data());
    size_t slashes = 0;
    while (at - slashes > i + 1 && s[at - slashes - 1] == '\\') ++slashes;
    if (slashes % 2 == 0) return at + 1;
    from = at + 1;
  }
}

// In a text already checked whole, the index after the value that starts at s[i]: only strings and
// brackets are followed.
size_t skipChecked(std::string_view s, size_t i) {
  const char first = s[i];
  if (first == '"') return skipString(s, i);
  if (first != '{' && first != '[') {
    while (i < s.size() && s[i] != ',' && s[i] != '}' && s[i] != ']' && !isSpace(s[i])) ++i;
    return i;
  }
  for (size_t depth = 0; i < s.size();) {
    const char c = s[i];
    if (c == '"') {
      i = skipString(s, i);
      continue;
    }
    ++i;
    if (c == '{' || c == '[')
      ++depth;
    else if ((c == '}' || c == ']') && --depth == 0)
      return i;
  }
  return i;
}

// Writes the canonical form of scanned (valid) JSON text straight from the text, without building a
// tree: the same bytes as canonical() of the parsed value.
struct CanonicalWriter {
  CanonicalWriter(std::string_view text, std::string &output) : s(text), out(output) {}
  std::string_view s;
  std::string &out;
  size_t i = 0;
  struct Member {
    std::string_view name; // decoded: into the text, or into ownedNames
    size_t from, to;       // its "name":value in out
  };
  std::vector<Member> members; // a stack shared by the nested objects
  std::deque<std::string> ownedNames; // the decoded names that differ from their literal
  std::string scratch, sortScratch;
  std::vector<size_t> order;
  // At the top level only: a member to set (replacing one of that name) with its raw value.
  std::string_view setName, setValue;

  void space() {
    while (i < s.size() && isSpace(s[i])) ++i;
  }
  void number() {
    const size_t start = i;
    if (s[i] == '-') ++i;
    while (i < s.size() &&
           ((s[i] >= '0' && s[i] <= '9') || s[i] == '.' || s[i] == 'e' || s[i] == 'E' || s[i] == '+' || s[i] == '-'))
      ++i;
    // A plain integer of up to 15 digits is its own shortest form.
    const std::string_view token = s.substr(start, i - start);
    const size_t sign = token[0] == '-' ? 1 : 0, digits = token.size() - sign;
    if (digits <= 15 && std::all_of(token.begin() + sign, token.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
        (token[sign] != '0' || (digits == 1 && !sign))) {
      out.append(token);
      return;
    }
    double v = 0;
    const auto r = std::from_chars(s.data() + start, s.data() + i, v);
    if (r.ec != std::errc()) {
      // Out of range: strtod's infinity or zero, as the parser reads it.
      const std::string token(s.substr(start, i - start));
      v = std::strtod(token.c_str(), nullptr);
    }
    writeNumber(out, v);
  }
  void value(int depth) {
    space();
    const char c = s[i];
    if (c == '{') {
      object(depth);
    } else if (c == '[') {
      ++i;
      out += '[';
      space();
      if (s[i] == ']') {
        ++i;
        out += ']';
        return;
      }
      for (bool first = true;; first = false) {
        if (!first) out += ',';
        value(depth + 1);
        space();
        if (s[i++] == ']') break;
      }
      out += ']';
    } else if (c == '"') {
      string();
    } else if (c == 't' || c == 'n') {
      out.append(s.substr(i, 4));
      i += 4;
    } else if (c == 'f') {
      out += "false";
      i += 5;
    } else {
      number();
    }
  }
  // Copies the string literal at s[i] in its canonical form.
  void string() {
    if (const size_t end = plainStringEnd(s, i)) {
      out.append(s.data() + i, end - i);
      i = end;
      return;
    }
    i = decodeString(s, i, scratch);
    writeString(out, scratch);
  }
  // The member's name, decoded, from the literal at s[i]; i moves past it.
  std::string_view name() {
    const size_t start = i;
    if (const size_t end = plainStringEnd(s, i)) {
      i = end;
      return s.substr(start + 1, end - start - 2);
    }
    i = decodeString(s, i, ownedNames.emplace_back());
    return ownedNames.back();
  }
  void member(std::string_view name, int depth, std::string_view raw = {}) {
    const size_t from = out.size();
    writeString(out, name);
    out += ':';
    if (raw.data()) {
      CanonicalWriter inner{raw, out};
      inner.value(depth + 1);
    } else {
      value(depth + 1);
    }
    members.push_back(Member{name, from, out.size()});
  }
  void object(int depth) {
    ++i;
    const size_t start = out.size();
    out += '{';
    const size_t base = members.size();
    space();
    if (s[i] == '}') {
      ++i;
    } else {
      for (;;) {
        space();
        const std::string_view name = this->name();
        space();
        ++i; // ':'
        if (depth == 0 && setName.data() && name == setName) {
          // Skipped: the member set below takes its place.
          const size_t mark = out.size();
          value(depth + 1);
          out.resize(mark);
        } else {
          if (members.size() > base) out += ',';
          member(name, depth);
        }
        space();
        if (s[i++] == '}') break;
      }
    }
    if (depth == 0 && setName.data()) {
      if (members.size() > base) out += ',';
      member(setName, depth, setValue);
    }
    // Members in the byte order of their names; of two with one name, the later one counts.
    bool ordered = true;
    for (size_t k = base + 1; k < members.size() && ordered; ++k) ordered = members[k - 1].name < members[k].name;
    if (!ordered) {
      order.resize(members.size() - base);
      for (size_t k = 0; k < order.size(); ++k) order[k] = base + k;
      const auto before = [&](size_t a, size_t b) { return members[a].name < members[b].name; };
      if (order.size() <= 32) {
        // The usual small object: an insertion sort, stable and with nothing to allocate.
        for (size_t k = 1; k < order.size(); ++k)
          for (size_t j = k; j > 0 && before(order[j], order[j - 1]); --j) std::swap(order[j], order[j - 1]);
      } else {
        std::stable_sort(order.begin(), order.end(), before);
      }
      std::string &sorted = sortScratch;
      sorted.assign(1, '{');
      for (size_t k = 0; k < order.size(); ++k) {
        if (k + 1 < order.size() && members[order[k]].name == members[order[k + 1]].name) continue;
        if (sorted.size() > 1) sorted += ',';
        const Member &m = members[order[k]];
        sorted.append(out, m.from, m.to - m.from);
      }
      out.resize(start);
      out += sorted;
    }
    members.resize(base);
    out += '}';
  }
};

} // namespace

Error scanValue(std::string_view text, size_t &pos, int maxDepth) {
  Scanner sc{text, maxDepth, pos};
  if (!sc.value(0)) return sc.result();
  pos = sc.i;
  return Error();
}

Error checkJson(std::string_view text, int maxDepth) { return scanWhole(text, maxDepth).result(); }

Error firstValue(std::string_view text, std::string &raw, json *parsed) {
  Scanner sc{text};
  sc.space();
  const size_t start = sc.i;
  if (!sc.value(0)) return sc.result();
  raw.assign(text.substr(start, sc.i - start));
  if (!parsed) return Error();
  return parseJson(raw, *parsed);
}

Error parseJson(std::string_view text, json &out) {
  const Scanner sc = scanWhole(text, kMaxJsonDepth);
  if (Error e = sc.result()) return e;
  if (sc.repair)
    out = json::parse(repairSurrogates(repairUtf8(text)), nullptr, false);
  else
    out = json::parse(text.begin(), text.end(), nullptr, false);
  if (out.is_discarded()) return Error("JSON לא תקין");
  return Error();
}

Error parseJsonMembers(std::string_view text, json &out, std::initializer_list<std::string_view> names,
                       Checked checked) {
  std::vector<RawMember> members;
  size_t start = 0;
  while (start < text.size() && isSpace(text[start])) ++start;
  if (checked == Checked::yes && start < text.size() && text[start] == '{')
    checkedMembers(text, members);
  else if (objectMembers(text, members))
    return parseJson(text, out); // not an object: whatever it is
  out = json::object();
  for (const RawMember &m : members) {
    if (std::find(names.begin(), names.end(), m.name) == names.end()) continue;
    json v;
    if (Error e = parseJson(m.value, v)) return e;
    out[m.name] = std::move(v);
  }
  return Error();
}

bool isJson(std::string_view text) { return !checkJson(text); }

Error objectMembers(std::string_view text, std::vector<RawMember> &out, int maxDepth) {
  out.clear();
  // One checking pass that also cuts out the members.
  Scanner sc{text, maxDepth};
  sc.space();
  if (sc.i >= text.size() || text[sc.i] != '{') return Error("JSON לא תקין: ציפינו לאובייקט");
  if (maxDepth < 1) return checkJson(text, maxDepth);
  ++sc.i;
  sc.space();
  bool closed = sc.i < text.size() && text[sc.i] == '}';
  if (closed) ++sc.i;
  std::string name;
  while (!closed) {
    sc.space();
    if (sc.i >= text.size() || text[sc.i] != '"') return Error("JSON לא תקין: ציפינו לשם של שדה");
    const size_t nameAt = sc.i;
    if (!sc.string()) return sc.result();
    decodeString(text, nameAt, name);
    sc.space();
    if (sc.i >= text.size() || text[sc.i] != ':') return Error("JSON לא תקין: ציפינו לנקודתיים");
    ++sc.i;
    sc.space();
    const size_t start = sc.i;
    if (!sc.value(1)) return sc.result();
    out.push_back(RawMember{name, text.substr(start, sc.i - start)});
    sc.space();
    if (sc.i >= text.size()) return Error("JSON לא תקין: סוף לא צפוי");
    const char c = text[sc.i++];
    if (c == '}')
      closed = true;
    else if (c != ',')
      return Error("JSON לא תקין: תו לא צפוי");
  }
  sc.space();
  if (sc.i != text.size()) return Error("JSON לא תקין: תוכן אחרי הערך");
  return Error();
}

void checkedMembers(std::string_view text, std::vector<RawMember> &out) {
  out.clear();
  size_t i = 0;
  const auto space = [&] {
    while (i < text.size() && isSpace(text[i])) ++i;
  };
  space();
  ++i; // '{'
  space();
  if (i >= text.size() || text[i] == '}') return;
  for (;;) {
    space();
    RawMember m;
    i = decodeString(text, i, m.name);
    space();
    ++i; // ':'
    space();
    const size_t start = i;
    i = skipChecked(text, i);
    m.value = text.substr(start, i - start);
    out.push_back(std::move(m));
    space();
    if (i >= text.size() || text[i++] == '}') return;
  }
}

Error arrayElements(std::string_view text, std::vector<std::string_view> &out, int maxDepth) {
  out.clear();
  Scanner sc{text, maxDepth};
  sc.space();
  if (sc.i >= text.size() || text[sc.i] != '[') return Error("JSON לא תקין: ציפינו למערך");
  if (maxDepth < 1) return checkJson(text, maxDepth);
  ++sc.i;
  sc.space();
  bool closed = sc.i < text.size() && text[sc.i] == ']';
  if (closed) ++sc.i;
  while (!closed) {
    sc.space();
    const size_t start = sc.i;
    if (!sc.value(1)) return sc.result();
    out.push_back(text.substr(start, sc.i - start));
    sc.space();
    if (sc.i >= text.size()) return Error("JSON לא תקין: סוף לא צפוי");
    const char c = text[sc.i++];
    if (c == ']')
      closed = true;
    else if (c != ',')
      return Error("JSON לא תקין: תו לא צפוי");
  }
  sc.space();
  if (sc.i != text.size()) return Error("JSON לא תקין: תוכן אחרי הערך");
  return Error();
}

bool rawMembers(std::string_view text, std::map<std::string, std::string> &members, const json *parsed) {
  if (parsed && !parsed->is_object()) return false;
  std::vector<RawMember> list;
  if (objectMembers(text, list)) return false;
  for (RawMember &m : list) members[std::move(m.name)] = std::string(m.value);
  return true;
}

std::string canonical(const json &value) {
  std::string out;
  writeCanonical(out, value);
  return out;
}

std::string safeJSON(std::string_view text) {
  if (!isJson(text)) return "null";
  std::string out;
  out.reserve(text.size());
  CanonicalWriter w{text, out};
  w.value(0);
  return out;
}

std::string canonicalWith(std::string_view objectText, std::string_view name, std::string_view value,
                          Checked checked) {
  Scanner sc{objectText};
  sc.space();
  if (sc.i >= objectText.size() || objectText[sc.i] != '{' || (checked == Checked::no && !isJson(objectText)) ||
      !isJson(value))
    return std::string(objectText);
  std::string out;
  out.reserve(objectText.size() + value.size());
  CanonicalWriter w{objectText, out};
  w.setName = name;
  w.setValue = value;
  w.value(0);
  return out;
}

std::string reformatRaw(std::string_view rawIn, int indent, int depth) {
  std::string repaired;
  const std::string_view raw = soundUtf8(rawIn) ? rawIn : std::string_view(repaired = repairUtf8(rawIn));
  std::string out;
  out.reserve(raw.size() + raw.size() / 4);
  const auto newline = [&](int level) {
    if (indent <= 0) return;
    out += '\n';
    out.append(static_cast<size_t>(level * indent), ' ');
  };
  const auto nextSignificant = [&](size_t i) {
    while (i < raw.size() && isSpace(raw[i])) ++i;
    return i < raw.size() ? raw[i] : '\0';
  };
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (isSpace(c)) continue;
    if (c == '"') {
      // Copy the string, escapes as written, page-dangerous characters escaped.
      size_t end = i + 1;
      while (end < raw.size() && raw[end] != '"') end += raw[end] == '\\' ? 2 : 1;
      appendForPage(out, raw.substr(i, end - i + 1));
      i = end;
    } else if (c == '{' || c == '[') {
      out += c;
      const char close = c == '{' ? '}' : ']';
      if (nextSignificant(i + 1) == close) {
        out += close;
        while (raw[i] != close) ++i;
      } else {
        newline(++depth);
      }
    } else if (c == '}' || c == ']') {
      newline(--depth);
      out += c;
    } else if (c == ',') {
      out += ',';
      newline(depth);
    } else if (c == ':') {
      out += indent > 0 ? ": " : ":";
    } else {
      out += c;
    }
  }
  return out;
}

std::string quote(std::string_view text) {
  std::string out;
  writeString(out, repairUtf8(text));
  return out;
}
