// Reading JSON from outside: checking it without building anything, cutting out members and
// elements as raw text, and decoding with repairs; see json_read.h.
#include "json_read.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "json_detail.h"
#include "utf8.h"

namespace {

// The value of four hex digits at s[i], or -1.
int hex4(std::string_view s, size_t i) {
  // Stops a truncated escape at the end of the text from being read past it. Since four hex digits
  // give at most 0xFFFF, -1 can't be mistaken for a value: "05d0" gives 0x5D0, "05g0" gives -1.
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
  // Text without such an escape is handed back as it came, sparing the byte-by-byte copy.
  if (text.find("\\u") == std::string::npos && text.find("\\U") == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A backslash has meaning in a string alone, so what lies outside is copied as is while the
    // opening quote is watched for.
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
        // A high half counts as paired when the six characters right after it are an escape for a
        // low half; the whole pair then spans 12 characters.
        const bool paired = i + 11 < text.size() && text[i + 6] == '\\' && text[i + 7] == 'u' &&
                            hex4(text, i + 8) >= 0xDC00 && hex4(text, i + 8) <= 0xDFFF;
        if (paired) {
          out.append(text, i, 12);
          // Together with the loop's own increment this steps over the 12 characters just copied.
          i += 11;
          continue;
        }
      }
      if (high || low) {
        // The replacement is as long as the six-character escape it stands for, and the step of 5
        // plus the loop's increment skips that escape.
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

// A strict pass over JSON text (RFC 8259) that builds nothing: it checks the grammar and the nesting
// depth, and notes whether a parse must first repair invalid UTF-8 or a lone surrogate escape. A NUL
// byte is never white space and never stands raw in a string, so it always ends the scan with an error.
struct Scanner {
  // The scanned text is a view, so it must outlive the scanner.
  std::string_view s;
  int maxDepth = kMaxJsonDepth;
  // The index of the next unread byte. After a successful step it stands just past what was read.
  size_t i = 0;
  // Set for input that is accepted but must be mended before nlohmann sees it; it doesn't make the
  // scan fail.
  bool repair = false;
  // Null as long as the scan is sound. It points to a string literal, so copying the scanner is
  // fine.
  const char *error = nullptr;
  size_t errorAt = 0;

  // Keeps the first failure with its position, so a later one can't hide the cause. It returns
  // false to let callers fail in a single return statement.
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
    // Checks the word and not what follows it: in "truex" the word passes, and the caller then
    // refuses the x.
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
    // The largest double has 309 digits before the point, so a token of up to 300 characters
    // without an exponent can't overflow and skips the conversion.
    if (token.size() > 300 || std::any_of(token.begin(), token.end(), [](char c) { return c == 'e' || c == 'E'; })) {
      double v = 0;
      // from_chars reports numbers too large and too small with the same code; strtod tells them
      // apart. 1e400 becomes infinity and is refused, 1e-400 goes to zero and is accepted. strtod
      // needs a terminated text, hence the copy.
      if (std::from_chars(token.data(), token.data() + token.size(), v).ec == std::errc::result_out_of_range &&
          std::isinf(std::strtod(std::string(token).c_str(), nullptr)))
        return fail("מספר גדול מדי");
    }
    return true;
  }
  // Needs a readable byte at i, which value() has checked. A leading zero is taken alone, so "01"
  // ends after the 0 and the caller meets an unexpected 1.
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
  // Enters with i on the opening quote and leaves it after the closing one. Broken UTF-8 and lone
  // surrogates raise the repair flag, while raw control characters, unknown escapes and a missing
  // closing quote fail the scan.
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
        // Just one byte is skipped, so that a sound sequence starting right after the bad byte is
        // still recognised.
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
  // depth is the number of containers around this value. With maxDepth 2, [[1]] passes and [[[1]]]
  // is refused; with 0 a scalar passes but no object or array does. This limit also bounds the
  // recursion.
  bool value(int depth) {
    space();
    if (i >= s.size()) return fail("סוף לא צפוי");
    const char c = s[i];
    if (c == '{' || c == '[') {
      if (depth >= maxDepth) return fail("מקונן לעומק רב מדי");
      const char close = c == '{' ? '}' : ']';
      ++i;
      space();
      // An empty container is settled before the loop. Inside it a comma must be followed by
      // another member or element, which is how [1,] gets refused.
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
    // The depth failure is recognised by its text, so this literal must stay identical to the one
    // that value() passes to fail().
    if (std::string_view(error) == "מקונן לעומק רב מדי")
      return Error(std::string(kInvalidRoom) + ": יש בו יותר מ-" + std::to_string(maxDepth) + " רמות קינון");
    // The position counts bytes from 1, so a Hebrew letter earlier in the text moves it by two.
    return Error("JSON לא תקין: " + std::string(error) + " (בתו " + std::to_string(errorAt + 1) + ")");
  }
};

// Scans the one value that must make up the whole text.
Scanner scanWhole(std::string_view text, int maxDepth) {
  Scanner sc{text, maxDepth};
  if (sc.value(0)) {
    sc.space();
    // For "1 2" the value ends after the 1 and the scan stops on the 2, reported at position 3.
    if (sc.i != text.size()) sc.fail(text[sc.i] == '\0' ? "תו NUL אחרי הערך" : "תוכן אחרי הערך");
  }
  return sc;
}

// In a text already checked whole, the index after the string literal that starts at s[i].
size_t skipString(std::string_view s, size_t i) {
  for (size_t from = i + 1;;) {
    const auto *quote = static_cast<const char *>(std::memchr(s.data() + from, '"', s.size() - from));
    if (!quote) return s.size();
    const size_t at = static_cast<size_t>(quote - s.data());
    // A quote closes the string when an even number of backslashes stands before it: in "a\\"
    // there are two, an escaped backslash, so it closes; in "a\"b" the single one escapes the
    // quote and the search goes on. The count stops at the opening quote.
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
  // A number or a literal word runs up to the next comma, closing bracket or white space.
  if (first != '{' && first != '[') {
    while (i < s.size() && s[i] != ',' && s[i] != '}' && s[i] != ']' && !isSpace(s[i])) ++i;
    return i;
  }
  // The first byte is an opening bracket, so depth is 1 before a closing one can lower it. Bracket
  // kinds aren't matched, as the check has done that; strings are jumped over because they may
  // contain brackets.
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

} // namespace

// Decodes a JSON string literal that starts at s[i] (already scanned) into out, as nlohmann would
// after the repairs: invalid UTF-8 bytes and lone surrogate escapes become U+FFFD. Returns the index
// after the closing quote.
size_t decodeString(std::string_view s, size_t i, std::string &out) {
  // The old content is dropped, so a caller can reuse one buffer for many names.
  out.clear();
  ++i;
  // Appends a code point as one to four UTF-8 bytes: 0x5D0 falls in the two-byte range and gives
  // D7 90.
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
    // Neither this read nor the hex digits below are tested, which is why the literal must have
    // passed Scanner::string() first.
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
      // A high half whose follower isn't a low half ends here too; the follower hasn't been
      // consumed and is decoded on the next turn.
      put(unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : static_cast<uint32_t>(unit));
      break;
    }
    default:
      out += e; // " \ /
    }
  }
}

// On failure pos keeps its value. Error positions count from the start of text, not from pos.
Error scanValue(std::string_view text, size_t &pos, int maxDepth) {
  Scanner sc{text, maxDepth, pos};
  if (!sc.value(0)) return sc.result();
  pos = sc.i;
  return Error();
}

Error checkJson(std::string_view text, int maxDepth) { return scanWhole(text, maxDepth).result(); }

// From ' {"a":1} tail' raw receives '{"a":1}'. It stays untouched when the scan fails, and it
// keeps the bytes as written, invalid UTF-8 included; repairs affect the decoded value alone.
Error firstValue(std::string_view text, std::string &raw, json *parsed) {
  Scanner sc{text};
  sc.space();
  const size_t start = sc.i;
  if (!sc.value(0)) return sc.result();
  raw.assign(text.substr(start, sc.i - start));
  if (!parsed) return Error();
  return parseJson(raw, *parsed);
}

// Scans first, so nesting is bounded and the need for repair is known before a tree is built. If
// the scan fails, out is left as it was.
Error parseJson(std::string_view text, json &out) {
  const Scanner sc = scanWhole(text, kMaxJsonDepth);
  if (Error e = sc.result()) return e;
  if (sc.repair)
    out = json::parse(repairSurrogates(repairUtf8(text)), nullptr, false);
  else
    out = json::parse(text.begin(), text.end(), nullptr, false);
  // The parser was called with exceptions off, so a refusal shows up as a discarded value.
  if (out.is_discarded()) return Error("JSON לא תקין");
  return Error();
}

Error parseJsonMembers(std::string_view text, json &out, std::initializer_list<std::string_view> names,
                       Checked checked) {
  std::vector<RawMember> members;
  size_t start = 0;
  while (start < text.size() && isSpace(text[start])) ++start;
  // A text marked as checked that isn't an object falls through to objectMembers, which refuses
  // it, and so reaches parseJson as well. Malformed objects take that route too and return its
  // error.
  if (checked == Checked::yes && start < text.size() && text[start] == '{')
    checkedMembers(text, members);
  else if (objectMembers(text, members))
    return parseJson(text, out); // not an object: whatever it is
  out = json::object();
  for (const RawMember &m : members) {
    if (std::find(names.begin(), names.end(), m.name) == names.end()) continue;
    json v;
    if (Error e = parseJson(m.value, v)) return e;
    // Of a repeated name the last value wins, since a later member overwrites the earlier one.
    out[m.name] = std::move(v);
  }
  return Error();
}

// An Error tests true when something failed, hence the negation.
bool isJson(std::string_view text) { return !checkJson(text); }

// The values are views into text and are valid only while its buffer lives; the names are decoded
// copies. On failure out may already hold the members found before the error, so callers must test
// the result first.
Error objectMembers(std::string_view text, std::vector<RawMember> &out, int maxDepth) {
  out.clear();
  // One checking pass that also cuts out the members.
  Scanner sc{text, maxDepth};
  sc.space();
  if (sc.i >= text.size() || text[sc.i] != '{') return Error("JSON לא תקין: ציפינו לאובייקט");
  // With no nesting allowed the object itself is too deep; the plain check supplies the depth
  // error.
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
    // Decoding must come after string() has accepted the literal, because decodeString doesn't
    // validate.
    decodeString(text, nameAt, name);
    sc.space();
    if (sc.i >= text.size() || text[sc.i] != ':') return Error("JSON לא תקין: ציפינו לנקודתיים");
    ++sc.i;
    sc.space();
    const size_t start = sc.i;
    // The object counts as one level, so its values start at depth 1 and the limit covers the
    // whole text.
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

// Steps over brackets, colons and commas without looking at them, so unchecked text or text that
// isn't an object would be cut in the wrong places. The values are views into text here as well.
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
    // Consumes the comma or the closing brace; a comma leads to the next member.
    if (i >= text.size() || text[i++] == '}') return;
  }
}

// Works like objectMembers without the names: one pass both checks and cuts, the elements are
// views into text, and out may be partly filled when an error is returned.
Error arrayElements(std::string_view text, std::vector<std::string_view> &out, int maxDepth) {
  out.clear();
  Scanner sc{text, maxDepth};
  sc.space();
  if (sc.i >= text.size() || text[sc.i] != '[') return Error("JSON לא תקין: ציפינו למערך");
  if (maxDepth < 1) return checkJson(text, maxDepth);
  ++sc.i;
  sc.space();
  // Taking an empty array here keeps the loop strict: after a comma it demands another element.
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
  // The decoded value serves as a quick refusal; the members themselves are still cut from the
  // text.
  if (parsed && !parsed->is_object()) return false;
  std::vector<RawMember> list;
  if (objectMembers(text, list)) return false;
  // Raw values are copied into strings, so the map doesn't depend on text. Entries already in the
  // map are kept unless a member of the same name replaces them.
  for (RawMember &m : list) members[std::move(m.name)] = std::string(m.value);
  return true;
}
