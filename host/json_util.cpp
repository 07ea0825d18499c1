// JSON helpers for outside input; see json_util.h.
#include "json_util.h"

#include <charconv>
#include <cmath>

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not valid.
size_t utf8SequenceLength(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  size_t len;
  uint32_t min;
  uint32_t cp;
  if ((c & 0xE0) == 0xC0) {
    len = 2, min = 0x80, cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, min = 0x800, cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, min = 0x10000, cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// Deepest nesting of arrays and objects, counted outside strings.
int nestingDepth(std::string_view s) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      deepest = std::max(deepest, ++depth);
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return deepest;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The value of four hex digits at s[i], or -1.
int hex4(std::string_view s, size_t i) {
  if (i + 4 > s.size()) return -1;
  int v = 0;
  for (size_t k = i; k < i + 4; ++k) {
    const char c = s[k];
    v <<= 4;
    if (c >= '0' && c <= '9') v |= c - '0';
    else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v |= c - 'A' + 10;
    else return -1;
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

template <class J> Error parseAny(std::string_view text, J &out) {
  if (nestingDepth(text) > kMaxJsonDepth) return Error("json: nested too deeply");
  const std::string repaired = repairSurrogates(repairUtf8(text));
  out = J::parse(repaired, nullptr, false);
  if (out.is_discarded()) {
    // The decoder's own words for what is wrong, for callers that pass them on.
    try {
      const J again = J::parse(repaired);
      (void)again;
    } catch (const std::exception &e) {
      return Error(e.what());
    }
    return Error("json: invalid value");
  }
  return Error();
}

// Writes s as a JSON string, escaping what could end a script element or confuse a parser.
void writeString(std::string &out, std::string_view s) {
  static const char *hex = "0123456789abcdef";
  out += '"';
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    case '<': out += "\\u003c"; break;
    case '>': out += "\\u003e"; break;
    case '&': out += "\\u0026"; break;
    default:
      if (c < 0x20) {
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 15];
      } else if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
                 (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
        out += static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
        i += 2;
      } else {
        out += static_cast<char>(c);
      }
    }
  }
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
  case json::value_t::string: writeString(out, v.get_ref<const std::string &>()); break;
  case json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; break;
  case json::value_t::number_integer: writeNumber(out, static_cast<double>(v.get<int64_t>())); break;
  case json::value_t::number_unsigned: writeNumber(out, static_cast<double>(v.get<uint64_t>())); break;
  case json::value_t::number_float: writeNumber(out, v.get<double>()); break;
  default: out += "null";
  }
}

// Escapes "<", ">", "&" and the two line separators in the output of nlohmann's dump. They can
// only stand inside strings there, so a plain text pass is safe.
std::string escapeForPage(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '<') out += "\\u003c";
    else if (c == '>') out += "\\u003e";
    else if (c == '&') out += "\\u0026";
    else if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' && (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else out += c;
  }
  return out;
}

} // namespace

std::string repairUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t len = utf8SequenceLength(text, i);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text.substr(i, len));
      i += len;
    }
  }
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
  if (c == 0xE2 && b(i + 1) == 0x80) { // U+2000-200A, U+2028, U+2029, U+202F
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

// Where the JSON value that starts at text[i] (after white space) ends, by its brackets and quotes
// alone; the caller parses it. npos when it does not end within the text or nests too deep.
size_t valueEnd(std::string_view text, size_t i, size_t &start, Error &error) {
  while (i < text.size() && isSpace(text[i])) ++i;
  start = i;
  if (i == text.size()) {
    error = Error("unexpected end of JSON input");
    return std::string_view::npos;
  }
  const char c = text[i];
  if (c == '{' || c == '[') {
    int depth = 0;
    bool inString = false;
    for (; i < text.size(); ++i) {
      const char d = text[i];
      if (inString) {
        if (d == '\\') ++i;
        else if (d == '"') inString = false;
      } else if (d == '"') {
        inString = true;
      } else if (d == '{' || d == '[') {
        if (++depth > kMaxJsonDepth) {
          error = Error("json: nested too deeply");
          return std::string_view::npos;
        }
      } else if (d == '}' || d == ']') {
        if (--depth == 0) break;
      }
    }
    if (i >= text.size()) {
      error = Error("unexpected end of JSON input");
      return std::string_view::npos;
    }
    return i + 1;
  }
  if (c == '"') {
    for (++i; i < text.size() && text[i] != '"'; ++i)
      if (text[i] == '\\') ++i;
    if (i >= text.size()) {
      error = Error("unexpected end of JSON input");
      return std::string_view::npos;
    }
    return i + 1;
  }
  while (i < text.size() && !isSpace(text[i]) && text[i] != ',' && text[i] != ']' && text[i] != '}' &&
         text[i] != '{' && text[i] != '[' && text[i] != '"')
    ++i;
  return i;
}

} // namespace

Error firstValue(std::string_view text, std::string &raw, json *parsed) {
  size_t start = 0;
  Error error;
  const size_t end = valueEnd(text, 0, start, error);
  if (end == std::string_view::npos) return error;
  raw.assign(text.substr(start, end - start));
  json check;
  return parseJson(raw, parsed ? *parsed : check);
}

Error parseJson(std::string_view text, json &out) { return parseAny(text, out); }

bool isJson(std::string_view text) {
  json v;
  return !parseJson(text, v);
}

bool rawMembers(std::string_view text, std::map<std::string, std::string> &members, const json *parsed) {
  json whole;
  if (!parsed) {
    if (parseJson(text, whole)) return false;
    parsed = &whole;
  }
  if (!parsed->is_object()) return false;
  // Walk the object's text (known to be valid), cutting out each member's value as written.
  size_t i = text.find('{') + 1;
  for (;;) {
    while (i < text.size() && (isSpace(text[i]) || text[i] == ',')) ++i;
    if (i >= text.size() || text[i] == '}') break;
    size_t start = 0;
    Error error;
    const size_t nameEnd = valueEnd(text, i, start, error);
    if (nameEnd == std::string_view::npos) return false;
    json name;
    if (parseJson(text.substr(start, nameEnd - start), name) || !name.is_string()) return false;
    i = nameEnd;
    while (i < text.size() && (isSpace(text[i]) || text[i] == ':')) ++i;
    const size_t end = valueEnd(text, i, start, error);
    if (end == std::string_view::npos) return false;
    members[name.get<std::string>()] = std::string(text.substr(start, end - start));
    i = end;
  }
  return true;
}

std::string canonical(const json &value) {
  std::string out;
  writeCanonical(out, value);
  return out;
}

std::string safeJSON(std::string_view text) {
  json v;
  if (parseJson(text, v)) return "null";
  std::string out;
  out.reserve(text.size());
  writeCanonical(out, v);
  return out;
}

std::string reformatRaw(std::string_view rawIn, int indent, int depth) {
  const std::string raw = repairUtf8(rawIn);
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
      const std::string body = raw.substr(i, end - i + 1);
      out += escapeForPage(body);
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
