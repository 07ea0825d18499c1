// Writing JSON: the canonical, page-safe encoding of values and of raw texts, re-indenting, and
// string literals; see json_write.h.
#include "json_write.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>

#include "json_detail.h"
#include "utf8.h"

namespace {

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
  std::vector<Member> members;        // a stack shared by the nested objects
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

std::string canonicalWith(std::string_view objectText, std::string_view name, std::string_view value, Checked checked) {
  size_t start = 0;
  while (start < objectText.size() && isSpace(objectText[start])) ++start;
  if (start >= objectText.size() || objectText[start] != '{' || (checked == Checked::no && !isJson(objectText)) ||
      !isJson(value))
    return std::string(objectText);
  std::string out;
  out.reserve(objectText.size() + name.size() + value.size() + 4); // ,"name": fits too: no doubling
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
