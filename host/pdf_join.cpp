/*
 * Joins several PDFs into one by copying their objects under new numbers. Each part is first
 * parsed whole through its cross-reference table; then joinPdfs plans which objects are dropped,
 * how structure keys shift and which element IDs are renamed, and only after that hands out the
 * new numbers. A writer for each part applies that plan while the values are written, and the page
 * root, catalog, structure root, trees and table are made anew. Parsed streams are views into the
 * input strings, so these must stay unchanged until the end.
 */
#include "pdf_join.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

// --- values ----------------------------------------------------------------------------------

// One PDF value. Numbers, names, strings and booleans keep the text they were written with, so
// that what is copied is copied as it was; a reference keeps its object number and generation.
struct Value {
  // The reader never makes a `raw` value: it carries text composed here, which is written without
  // any renumbering.
  enum class Kind : uint8_t { null, boolean, number, string, name, array, dict, ref, raw };
  Kind kind = Kind::null;
  std::string text; // number, name (with its slash), string (with its delimiters), boolean, raw output
  uint32_t num = 0; // ref
  uint32_t gen = 0; // ref
  // array: the elements; dict: key, value, key, value, ... (keys are names)
  std::vector<Value> items;

  bool is(Kind k) const { return kind == k; }
  // Looks up a key given with its slash, such as "/Type". The result is null for a missing key and
  // for a value that is no dictionary, so lookups need no check of the kind before. Of a repeated
  // key the first counts, and a reference is returned as it is, not followed.
  const Value *get(std::string_view key) const {
    if (kind != Kind::dict) return nullptr;
    for (size_t i = 0; i + 1 < items.size(); i += 2)
      if (items[i].text == key) return &items[i + 1];
    return nullptr;
  }
};

// Lets a reference that is already in the joined file's numbering pass through Writer, which would
// take a `ref` value for one of the part's own numbers and translate it again.
Value rawValue(std::string text) {
  Value v;
  v.kind = Value::Kind::raw;
  v.text = std::move(text);
  return v;
}

// The generation is 0 for every object of the joined file, in agreement with the object headers
// and the cross-reference lines written below.
std::string refText(uint32_t num) { return std::to_string(num) + " 0 R"; }

// The integer a number value holds, if it is one.
bool asInt(const Value *v, int64_t &n) {
  // from_chars takes no leading plus sign, so it is stepped over here. The whole text must be used
  // up: "1.5" returns false although n has become 1, so n counts only when the result is true.
  if (!v || !v->is(Value::Kind::number)) return false;
  const char *b = v->text.data(), *e = b + v->text.size();
  if (b != e && *b == '+') ++b;
  auto [p, ec] = std::from_chars(b, e, n);
  return ec == std::errc() && p == e;
}

bool isName(const Value *v, std::string_view name) { return v && v->is(Value::Kind::name) && v->text == name; }

// --- reading ---------------------------------------------------------------------------------

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool isDelimiter(char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}
bool isRegular(char c) { return !isSpace(c) && !isDelimiter(c); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Writer walks the same values recursively, so this limit bounds the depth of its recursion as
// well as the reader's.
constexpr int kMaxDepth = 100;              // nesting of arrays and dictionaries
// This also bounds the object vector of a part, which is indexed by object number.
constexpr uint32_t kMaxObjects = 8'000'000; // object numbers a part may use

// A cursor over a whole part. keyword() and unsignedInt() put the position back when they do not
// match, so one can be tried after the other; value() leaves it where the reading failed, and its
// callers give up then.
class Reader {
public:
  Reader(std::string_view s, size_t pos) : s_(s), pos_(pos) {}

  size_t pos() const { return pos_; }
  void seek(size_t pos) { pos_ = pos; }
  bool atEnd() const { return pos_ >= s_.size(); }

  // Skips white space and comments.
  void skipSpace() {
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      if (isSpace(c))
        ++pos_;
      else if (c == '%') {
        while (pos_ < s_.size() && s_[pos_] != '\n' && s_[pos_] != '\r') ++pos_;
      } else
        break;
    }
  }

  // A run of regular characters (a keyword or a number), after white space; empty if none.
  std::string_view word() {
    skipSpace();
    const size_t start = pos_;
    while (pos_ < s_.size() && isRegular(s_[pos_])) ++pos_;
    return s_.substr(start, pos_ - start);
  }

  // Compares a whole run of regular characters, so "objx" does not pass for "obj".
  bool keyword(std::string_view k) {
    const size_t save = pos_;
    if (word() == k) return true;
    pos_ = save;
    return false;
  }

  // An unsigned integer of at most 10 digits.
  bool unsignedInt(uint64_t &n) {
    // Ten digits are the width of an offset in a cross-reference entry, and their largest value
    // fits easily in 64 bits, so the sum below cannot overflow. Leading zeros are fine:
    // "0000000017" gives 17.
    const size_t save = pos_;
    const std::string_view w = word();
    if (w.empty() || w.size() > 10 || !std::all_of(w.begin(), w.end(), isDigit)) {
      pos_ = save;
      return false;
    }
    n = 0;
    for (char c : w) n = n * 10 + uint64_t(c - '0');
    return true;
  }

  // Reads one value of any kind into `v`, which must be a fresh Value, because elements are
  // appended to its items. After a false result `v` may be half filled.
  bool value(Value &v, int depth = 0) {
    if (depth > kMaxDepth) return false;
    skipSpace();
    if (atEnd()) return false;
    const char c = s_[pos_];
    const size_t start = pos_;
    if (c == '/') {
      ++pos_;
      while (pos_ < s_.size() && isRegular(s_[pos_])) ++pos_;
      v.kind = Value::Kind::name;
      v.text.assign(s_.substr(start, pos_ - start));
      return true;
    }
    if (c == '(') {
      // Counts the open brackets, the first one included: in "(a(b)c)" the count goes 1, 2, 1, 0
      // and the string ends at the last one. A backslash takes the next character with it, so an
      // escaped bracket does not count.
      int open = 0;
      while (pos_ < s_.size()) {
        const char d = s_[pos_++];
        if (d == '\\') {
          if (pos_ >= s_.size()) return false;
          ++pos_;
        } else if (d == '(')
          ++open;
        else if (d == ')' && --open == 0)
          break;
      }
      if (open != 0) return false;
      v.kind = Value::Kind::string;
      v.text.assign(s_.substr(start, pos_ - start));
      return true;
    }
    // This has to be tested before the single '<', which would take a dictionary for a hexadecimal
    // string.
    if (c == '<' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '<') {
      pos_ += 2;
      v.kind = Value::Kind::dict;
      for (;;) {
        skipSpace();
        if (atEnd()) return false;
        if (s_[pos_] == '>') {
          if (pos_ + 1 >= s_.size() || s_[pos_ + 1] != '>') return false;
          pos_ += 2;
          return true;
        }
        Value key, val;
        // Keys must be names, and each needs a value: at "/A>>" the second call meets '>', finds
        // no word and fails. So a dictionary's items always come in pairs.
        if (s_[pos_] != '/' || !value(key, depth + 1) || !value(val, depth + 1)) return false;
        v.items.push_back(std::move(key));
        v.items.push_back(std::move(val));
      }
    }
    if (c == '<') {
      ++pos_;
      while (pos_ < s_.size() && s_[pos_] != '>') {
        if (hexDigit(s_[pos_]) < 0 && !isSpace(s_[pos_])) return false;
        ++pos_;
      }
      if (atEnd()) return false;
      ++pos_;
      v.kind = Value::Kind::string;
      v.text.assign(s_.substr(start, pos_ - start));
      return true;
    }
    if (c == '[') {
      ++pos_;
      v.kind = Value::Kind::array;
      for (;;) {
        skipSpace();
        if (atEnd()) return false;
        if (s_[pos_] == ']') {
          ++pos_;
          return true;
        }
        Value item;
        if (!value(item, depth + 1)) return false;
        v.items.push_back(std::move(item));
      }
    }
    if (isDigit(c) || c == '+' || c == '-' || c == '.') {
      const std::string_view w = word();
      bool digits = false, dot = false;
      // A sign is taken only in front and at most one dot anywhere, so "-.5" passes and "1-2"
      // fails. A lone "." passes this loop and is refused after it for having no digit.
      for (size_t i = 0; i < w.size(); ++i) {
        const char d = w[i];
        if (isDigit(d))
          digits = true;
        else if (d == '.' && !dot)
          dot = true;
        else if (!(i == 0 && (d == '+' || d == '-')))
          return false;
      }
      if (!digits) return false;
      // "n g R" is a reference.
      if (!dot && isDigit(w[0]) && w.size() <= 10) {
        // A number may turn out to be the start of a reference only two words later. In "[1 2 0
        // R]" the attempt at 1 reads 2, then finds 0 where R should be, and comes back here,
        // leaving 1 a plain number; the attempt at 2 succeeds.
        const size_t after = pos_;
        uint64_t num = 0, gen = 0;
        std::from_chars(w.data(), w.data() + w.size(), num);
        if (unsignedInt(gen) && keyword("R")) {
          // A number or generation out of range fails the whole value. A reference within range to
          // an object that does not exist is accepted here and becomes null when it is written.
          if (num >= kMaxObjects || gen > 65535) return false;
          v.kind = Value::Kind::ref;
          v.num = uint32_t(num);
          v.gen = uint32_t(gen);
          return true;
        }
        pos_ = after;
      }
      v.kind = Value::Kind::number;
      v.text.assign(w);
      return true;
    }
    const std::string_view w = word();
    if (w == "true" || w == "false") {
      v.kind = Value::Kind::boolean;
      v.text.assign(w);
      return true;
    }
    if (w == "null") {
      v.kind = Value::Kind::null;
      return true;
    }
    return false;
  }

private:
  std::string_view s_;
  size_t pos_;
};

// The bytes a string value stands for.
std::string stringBytes(const std::string &text) {
  // IDs are compared by these bytes and not by their written form, so that (A) and <41> count as
  // the same ID.
  std::string out;
  if (text.size() < 2) return out;
  if (text[0] == '<') {
    int high = -1;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
      const int d = hexDigit(text[i]);
      if (d < 0) continue;
      if (high < 0)
        high = d;
      else {
        out.push_back(char(high * 16 + d));
        high = -1;
      }
    }
    // With an odd number of digits the last one is the high half of a byte whose low half is 0:
    // <414> gives the bytes 41 and 40.
    if (high >= 0) out.push_back(char(high * 16));
    return out;
  }
  const size_t end = text.size() - 1;
  for (size_t i = 1; i < end; ++i) {
    char c = text[i];
    if (c == '\r') { // an end of line in a string is a line feed, whichever way it is written
      if (i + 1 < end && text[i + 1] == '\n') ++i;
      out.push_back('\n');
      continue;
    }
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (++i >= end) break;
    c = text[i];
    switch (c) {
    case 'n':
      out.push_back('\n');
      break;
    case 'r':
      out.push_back('\r');
      break;
    case 't':
      out.push_back('\t');
      break;
    case 'b':
      out.push_back('\b');
      break;
    case 'f':
      out.push_back('\f');
      break;
    // A backslash at the end of a line continues the string on the next line, so neither of them
    // adds a byte.
    case '\r':
      if (i + 1 < end && text[i + 1] == '\n') ++i;
      break;
    case '\n':
      break;
    default:
      if (c >= '0' && c <= '7') {
        int n = c - '0';
        // Takes up to three octal digits in all, so "\101" is the byte 65. Three digits can exceed
        // a byte, and the mask below keeps the low eight bits: "\400" gives 0.
        for (int k = 0; k < 2 && i + 1 < end && text[i + 1] >= '0' && text[i + 1] <= '7'; ++k)
          n = n * 8 + (text[++i] - '0');
        out.push_back(char(n & 0xff));
      } else
        out.push_back(c);
    }
  }
  return out;
}

// A literal string for `bytes`.
std::string literalString(const std::string &bytes) {
  // Bytes outside printable ASCII are written with exactly three octal digits, so that a digit
  // after them is not drawn into the escape: byte 1 followed by "2" becomes "\0012". The result
  // reads back through stringBytes() to the same bytes.
  std::string out = "(";
  for (unsigned char c : bytes) {
    if (c == '(' || c == ')' || c == '\\') {
      out.push_back('\\');
      out.push_back(char(c));
    } else if (c < 32 || c >= 127) {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else
      out.push_back(char(c));
  }
  out.push_back(')');
  return out;
}

// An object number that the table does not list as in use keeps `present` false, and references to
// it are written as null.
struct Object {
  bool present = false;
  uint32_t gen = 0;
  Value value;
  bool hasStream = false;
  std::string_view stream; // the stream's bytes, inside the part
};

// `objects` is indexed by the part's own object numbers; slot 0 is never filled, which lets 0
// stand for "none" in the plans.
struct Part {
  std::string_view header; // the header lines, with their ends of line
  std::vector<Object> objects;
  Value trailer;
};

Error unreadable(size_t part, const std::string &why) {
  return Error::internal("PDF part " + std::to_string(part) + ": " + why);
}

// The number and generation found at the offset must be those of the table entry, so a wrong
// offset is noticed here and not copied as some other object.
Error readObject(std::string_view s, size_t offset, uint32_t num, uint32_t gen, Object &o, size_t partNo) {
  Reader r(s, offset);
  uint64_t n = 0, g = 0;
  if (!r.unsignedInt(n) || !r.unsignedInt(g) || !r.keyword("obj") || n != num || g != gen)
    return unreadable(partNo, "object " + std::to_string(num) + " is not where the cross-reference table says");
  if (!r.value(o.value)) return unreadable(partNo, "object " + std::to_string(num) + " cannot be read");
  const size_t afterValue = r.pos();
  if (r.keyword("stream")) {
    // The length must stand in the dictionary itself; a reference is no number for asInt() and
    // refuses the part. As stream bytes are copied unchanged, the length that was read stays right
    // in the joined file.
    int64_t length = -1;
    if (!o.value.is(Value::Kind::dict) || !asInt(o.value.get("/Length"), length) || length < 0)
      return unreadable(partNo, "stream " + std::to_string(num) + " has no direct length");
    // Only one end of line is stepped over. skipSpace() would also swallow data bytes that happen
    // to look like white space or a comment.
    size_t start = r.pos();
    if (start < s.size() && s[start] == '\r') ++start;
    if (start < s.size() && s[start] == '\n') ++start;
    // `start` is never beyond s.size(), so the subtraction cannot wrap around.
    if (uint64_t(length) > s.size() - start)
      return unreadable(partNo, "stream " + std::to_string(num) + " runs past the end");
    o.hasStream = true;
    o.stream = s.substr(start, size_t(length));
    r.seek(start + size_t(length));
    // Finding the keyword right after the counted bytes, with at most white space or comments
    // between, confirms the length.
    if (!r.keyword("endstream")) return unreadable(partNo, "stream " + std::to_string(num) + " has a wrong length");
  } else
    r.seek(afterValue);
  if (!r.keyword("endobj")) return unreadable(partNo, "object " + std::to_string(num) + " does not end");
  // Set last, so that only an object read to its end counts as present.
  o.present = true;
  o.gen = gen;
  return {};
}

// Works from the end of the file: startxref leads to the table, the table and the trailer are read
// and checked, and only then the objects. A file whose table is a cross-reference stream has no
// "xref" keyword at that place and is refused.
Error readPart(std::string_view s, size_t partNo, Part &part) {
  if (s.substr(0, 5) != "%PDF-") return unreadable(partNo, "not a PDF");
  // The header: the version line and the comment lines right after it.
  size_t h = 0;
  while (h < s.size() && s[h] == '%') {
    while (h < s.size() && s[h] != '\n' && s[h] != '\r') ++h;
    if (h < s.size() && s[h] == '\r') ++h;
    if (h < s.size() && s[h] == '\n') ++h;
  }
  part.header = s.substr(0, h);

  // The last startxref counts, and it must begin within the final 1024 bytes; one found further up
  // is not taken for the file's end.
  const size_t tailFrom = s.size() > 1024 ? s.size() - 1024 : 0;
  const size_t sx = s.rfind("startxref");
  if (sx == std::string_view::npos || sx < tailFrom) return unreadable(partNo, "no startxref");
  Reader r(s, sx + 9);
  uint64_t xrefAt = 0;
  if (!r.unsignedInt(xrefAt) || xrefAt >= s.size()) return unreadable(partNo, "bad startxref");
  r.seek(size_t(xrefAt));
  if (!r.keyword("xref")) return unreadable(partNo, "no classic cross-reference table");

  struct Entry {
    uint32_t num;
    uint32_t gen;
    uint64_t offset;
  };
  // The entries are gathered first because the object vector can be sized only when the highest
  // number in use is known.
  std::vector<Entry> entries;
  uint64_t listed = 0, highest = 0;
  // The table is a row of sections, each with a first number and a count: "0 3" is followed by the
  // entries of objects 0, 1 and 2. The word "trailer" ends it.
  while (!r.keyword("trailer")) {
    uint64_t first = 0, count = 0;
    if (!r.unsignedInt(first) || !r.unsignedInt(count)) return unreadable(partNo, "bad cross-reference table");
    // Both numbers have at most ten digits, so their sum cannot overflow. An entry takes about 20
    // bytes, so a count that the file has no room for is refused before the loop starts.
    if (first + count > kMaxObjects || count > s.size() / 18)
      return unreadable(partNo, "cross-reference table too large");
    for (uint64_t i = 0; i < count; ++i) {
      uint64_t offset = 0, gen = 0;
      if (!r.unsignedInt(offset) || !r.unsignedInt(gen) || gen > 65535)
        return unreadable(partNo, "bad cross-reference entry");
      const std::string_view kind = r.word();
      if (kind == "n") {
        entries.push_back({uint32_t(first + i), uint32_t(gen), offset});
        highest = std::max(highest, first + i);
      } else if (kind != "f")
        return unreadable(partNo, "bad cross-reference entry");
    }
    listed += count;
  }
  if (!r.value(part.trailer) || !part.trailer.is(Value::Kind::dict)) return unreadable(partNo, "bad trailer");
  // /Prev points to an older table with more objects. Only one table is read, so references to
  // those objects would all end as null.
  if (part.trailer.get("/Prev")) return unreadable(partNo, "updated PDF files are not read");
  if (part.trailer.get("/Encrypt")) return unreadable(partNo, "encrypted");
  // Keeps a small table with one huge number from allocating millions of empty objects: with 10
  // entries listed, the highest number may be 1064 at most.
  if (highest > 4 * listed + 1024) return unreadable(partNo, "cross-reference table too sparse");

  part.objects.assign(entries.empty() ? 0 : size_t(highest) + 1, Object{});
  for (const Entry &e : entries) {
    if (e.num == 0) continue;
    if (e.offset >= s.size()) return unreadable(partNo, "object " + std::to_string(e.num) + " lies past the end");
    Object &o = part.objects[e.num];
    if (o.present) continue; // listed twice: the first entry counts, and is read once
    if (Error err = readObject(s, size_t(e.offset), e.num, e.gen, o, partNo)) return err;
  }
  return {};
}

// --- joining ---------------------------------------------------------------------------------

constexpr size_t kLeafSize = 512; // entries in one leaf of a number tree or a name tree written here

// The first three are numbers in the part's own numbering, and structRoot is 0 for a part without
// a usable structure tree. `drop` must be complete before `renumber` is filled from it, as a
// dropped object gets no new number.
struct PartPlan {
  uint32_t catalog = 0, pages = 0, structRoot = 0;
  int64_t pageCount = 0;
  int64_t shift = 0;                                      // added to this part's parent tree keys and StructParent(s)
  std::vector<uint32_t> renumber;                         // old number -> new number, 0: dropped
  std::unordered_map<std::string, std::string> idRenames; // ID bytes -> new ID bytes
  std::vector<bool> drop;                                 // objects replaced by the joined document's own
};

// Writes values of one part into the joined file: references renumbered, keys shifted, IDs renamed.
class Writer {
public:
  // Keeps references only, so the output, the part and the plan must outlive it, and the plan's
  // numbers and renames must be final before the first value is written.
  Writer(std::string &out, const Part &part, const PartPlan &plan, uint32_t newCatalog, uint32_t newStructRoot)
      : out_(out), part_(part), plan_(plan), newCatalog_(newCatalog), newStructRoot_(newStructRoot) {}

  void value(const Value &v) {
    switch (v.kind) {
    case Value::Kind::null:
      out_ += "null";
      break;
    case Value::Kind::raw:
    case Value::Kind::boolean:
    case Value::Kind::number:
    case Value::Kind::name:
    case Value::Kind::string:
      out_ += v.text;
      break;
    case Value::Kind::ref:
      ref(v);
      break;
    case Value::Kind::array:
      out_ += '[';
      for (size_t i = 0; i < v.items.size(); ++i) {
        if (i) out_ += ' ';
        value(v.items[i]);
      }
      out_ += ']';
      break;
    case Value::Kind::dict:
      out_ += "<<";
      for (size_t i = 0; i + 1 < v.items.size(); i += 2) {
        if (i) out_ += '\n';
        const std::string &key = v.items[i].text;
        const Value &val = v.items[i + 1];
        out_ += key;
        out_ += ' ';
        int64_t n = 0;
        // A page or object finds its structure elements by this key, so it moves by the same
        // amount as the parent tree's keys: with a shift of 42, /StructParents 3 becomes 45.
        if ((key == "/StructParents" || key == "/StructParent") && asInt(&val, n))
          out_ += std::to_string(n + plan_.shift);
        else if (key == "/ID" && val.is(Value::Kind::string))
          id(val);
        else if (key == "/Headers" && val.is(Value::Kind::array)) {
          out_ += '[';
          for (size_t j = 0; j < val.items.size(); ++j) {
            if (j) out_ += ' ';
            if (val.items[j].is(Value::Kind::string))
              id(val.items[j]);
            else
              value(val.items[j]);
          }
          out_ += ']';
        } else
          value(val);
      }
      out_ += ">>";
      break;
    }
  }

  // The output is set aside for a moment, so that value() writes into an empty string, and is then
  // put back with its content unchanged.
  std::string valueString(const Value &v) {
    std::string s;
    std::swap(s, out_);
    value(v);
    std::swap(s, out_);
    return s;
  }

private:
  // The checks come in this order for a reason: object 0 is never present, so a reference to it
  // cannot match a structRoot of 0. References to the part's catalog and structure root lead to
  // the joined ones; those to other dropped objects, or with a wrong generation, become null.
  void ref(const Value &v) {
    uint32_t to = 0;
    if (v.num < part_.objects.size() && part_.objects[v.num].present && part_.objects[v.num].gen == v.gen) {
      if (v.num == plan_.catalog)
        to = newCatalog_;
      else if (v.num == plan_.structRoot && newStructRoot_)
        to = newStructRoot_;
      else
        to = plan_.renumber[v.num];
    }
    if (to)
      out_ += refText(to);
    else
      out_ += "null";
  }

  // An element's /ID, or one of the IDs a table cell's /Headers names: renamed when its part's ID
  // was taken by an earlier part.
  void id(const Value &v) {
    // The lookup uses the decoded bytes, as the same ID may be written differently in the tree, in
    // an element and in /Headers. An ID that is not renamed keeps its written form.
    if (!plan_.idRenames.empty()) {
      const auto it = plan_.idRenames.find(stringBytes(v.text));
      if (it != plan_.idRenames.end()) {
        out_ += literalString(it->second);
        return;
      }
    }
    out_ += v.text;
  }

  std::string &out_;
  const Part &part_;
  const PartPlan &plan_;
  uint32_t newCatalog_, newStructRoot_;
};

// Follows a single reference and gives null for a missing object, so callers still check the kind
// of what they get. The pointer leads into the part and is good as long as the part is.
const Value *resolve(const Part &part, const Value *v) {
  if (v && v->is(Value::Kind::ref)) {
    if (v->num >= part.objects.size() || !part.objects[v->num].present) return nullptr;
    return &part.objects[v->num].value;
  }
  return v;
}

// Walks a number tree (`pairs` "/Nums") or a name tree ("/Names"), calling `leaf(key, value)` on
// every entry in order; the tree's nodes that are objects of their own are marked in `nodes`.
template <class F>
void walkTree(const Part &part, const Value *node, const char *pairs, std::vector<bool> &nodes, int depth, F &&leaf) {
  // One set of marks serves two ends: joinPdfs passes its `drop` vector, so a visited node is
  // neither walked again nor copied. Nodes written inside their parent have no number to mark, and
  // the depth limit below bounds those.
  if (node && node->is(Value::Kind::ref)) {
    if (node->num >= part.objects.size() || nodes[node->num]) return; // missing, or a loop
    nodes[node->num] = true;
  }
  node = resolve(part, node);
  if (!node || !node->is(Value::Kind::dict) || depth > 32) return;
  if (const Value *kids = resolve(part, node->get("/Kids")); kids && kids->is(Value::Kind::array))
    for (const Value &kid : kids->items) walkTree(part, &kid, pairs, nodes, depth + 1, leaf);
  if (const Value *list = resolve(part, node->get(pairs)); list && list->is(Value::Kind::array))
    for (size_t i = 0; i + 1 < list->items.size(); i += 2) leaf(list->items[i], list->items[i + 1]);
}

// Writes a number tree or a name tree of sorted `entries` (key text, value text) as objects
// numbered from `first`: a root whose kids are leaves with their limits. Returns the text of the
// objects, each already framed.
struct TreeEntry {
  std::string sortKey; // the key's bytes (a name tree) or its number (a number tree)
  int64_t number = 0;
  std::string key;   // as written
  std::string value; // as written
};

// The output holds the file from its first byte, so its size is the object's file offset. Nothing
// may be inserted in front of an object once it has been written.
void writeObjectStart(std::string &out, std::vector<uint64_t> &offsets, uint32_t num) {
  if (offsets.size() <= num) offsets.resize(num + 1, 0);
  offsets[num] = out.size();
  out += std::to_string(num);
  out += " 0 obj\n";
}

// The caller must have reserved the root's number and consecutive numbers for the leaves, counted
// by this same formula: 1025 entries need (1025 + 511) / 512 = 3 leaves, the last with one entry.
void writeTree(std::string &out, std::vector<uint64_t> &offsets, uint32_t root, uint32_t firstLeaf,
               const std::vector<TreeEntry> &entries, const char *pairs) {
  const size_t leaves = (entries.size() + kLeafSize - 1) / kLeafSize;
  writeObjectStart(out, offsets, root);
  // Without entries there are no leaves, and the root itself holds an empty list.
  if (leaves == 0) {
    out += "<<";
    out += pairs;
    out += " []>>\nendobj\n";
    return;
  }
  out += "<</Kids [";
  for (size_t l = 0; l < leaves; ++l) {
    if (l) out += ' ';
    out += refText(firstLeaf + uint32_t(l));
  }
  out += "]>>\nendobj\n";
  for (size_t l = 0; l < leaves; ++l) {
    const size_t from = l * kLeafSize, to = std::min(entries.size(), from + kLeafSize);
    writeObjectStart(out, offsets, firstLeaf + uint32_t(l));
    // The limits are simply the first and last key of the leaf, which is right only because the
    // entries come sorted. A program looking up a key uses them to choose the leaf.
    out += "<</Limits [" + entries[from].key + ' ' + entries[to - 1].key + "]\n";
    out += pairs;
    out += " [";
    for (size_t i = from; i < to; ++i) {
      if (i > from) out += ' ';
      out += entries[i].key;
      out += ' ';
      out += entries[i].value;
    }
    out += "]>>\nendobj\n";
  }
}

} // namespace

// Every error is returned before `out` is cleared, so a failed join leaves it as it was.
Error joinPdfs(const std::vector<std::string> &parts, std::string &out) {
  if (parts.empty()) return Error::internal("no PDF parts to join");
  std::vector<Part> read(parts.size());
  for (size_t k = 0; k < parts.size(); ++k)
    if (Error e = readPart(parts[k], k, read[k])) return e;

  std::vector<PartPlan> plans(parts.size());
  for (size_t k = 0; k < parts.size(); ++k) {
    const Part &part = read[k];
    PartPlan &plan = plans[k];
    plan.drop.assign(part.objects.size(), false);
    const Value *root = part.trailer.get("/Root");
    const Value *catalog = resolve(part, root);
    if (!root || !root->is(Value::Kind::ref) || !catalog || !isName(catalog->get("/Type"), "/Catalog"))
      return unreadable(k, "no catalog");
    plan.catalog = root->num;
    // The joined file gets one catalog of its own, written at the end from part 0's entries.
    plan.drop[plan.catalog] = true;
    const Value *pagesRef = catalog->get("/Pages");
    const Value *pages = resolve(part, pagesRef);
    if (!pagesRef || !pagesRef->is(Value::Kind::ref) || !pages || !isName(pages->get("/Type"), "/Pages") ||
        !asInt(pages->get("/Count"), plan.pageCount) || plan.pageCount < 0 || pagesRef->num == plan.catalog)
      return unreadable(k, "no page tree");
    plan.pages = pagesRef->num;
    // A structure root that is missing, no dictionary or the same object as the page root does not
    // fail the join; the part just counts as untagged.
    if (const Value *sr = catalog->get("/StructTreeRoot"); sr && sr->is(Value::Kind::ref) && resolve(part, sr) &&
                                                           resolve(part, sr)->is(Value::Kind::dict) &&
                                                           sr->num != plan.pages) {
      plan.structRoot = sr->num;
      plan.drop[plan.structRoot] = true;
    }
    if (k > 0)
      if (const Value *info = part.trailer.get("/Info");
          info && info->is(Value::Kind::ref) && info->num < part.objects.size() && info->num != plan.pages)
        plan.drop[info->num] = true;
  }

  // A single part has been read and checked like the others, but is passed on byte for byte with
  // its own numbering.
  if (parts.size() == 1) {
    out = parts[0];
    return {};
  }

  // The joined structure tree's entries, gathered part by part.
  std::vector<TreeEntry> parentTree, idTree;
  std::vector<std::pair<size_t, const Value *>> topElements; // part, element (as written in the part)
  std::unordered_set<std::string> takenIds;
  int64_t nextKey = 0;
  bool tagged = false;
  struct Pending {
    size_t part;
    int64_t key;
    const Value *value;
  };
  // Values are kept as pointers into the parsed parts, because their text depends on the new
  // object numbers and on the IDs renamed in their part, both settled further down.
  std::vector<Pending> parentValues;
  struct PendingId {
    size_t part;
    std::string bytes;
    const Value *value;
  };
  std::vector<PendingId> idValues;
  for (size_t k = 0; k < parts.size(); ++k) {
    const Part &part = read[k];
    PartPlan &plan = plans[k];
    // Each part's keys start where the range of the parts before it ended. If part 0 declares 40
    // as its next key but uses key 41, its range is 42 long, and key 3 of part 1 becomes 45.
    plan.shift = nextKey;
    if (!plan.structRoot) continue;
    tagged = true;
    const Value &sr = part.objects[plan.structRoot].value;
    if (const Value *kids = sr.get("/K")) {
      // /K may be a list, a reference to a list or a single element. A list is taken apart into
      // its elements; a single element is kept as written, so that a reference to it stays a
      // reference.
      const Value *list = kids->is(Value::Kind::array) ? kids : resolve(part, kids);
      if (list && list->is(Value::Kind::array))
        for (const Value &kid : list->items) topElements.push_back({k, &kid});
      else
        topElements.push_back({k, kids});
    }
    int64_t declared = 0, past = 0;
    if (!asInt(sr.get("/ParentTreeNextKey"), declared) || declared < 0) declared = 0;
    // The walk marks the tree's nodes in plan.drop while it collects the entries, so it has to
    // come before the numbering.
    walkTree(part, sr.get("/ParentTree"), "/Nums", plan.drop, 0, [&](const Value &key, const Value &value) {
      int64_t n = 0;
      // Entries with a key outside this range are left out, which also keeps the addition of the
      // shift far from overflowing.
      if (!asInt(&key, n) || n < 0 || n > INT32_MAX) return;
      past = std::max(past, n + 1);
      parentValues.push_back({k, n + plan.shift, &value});
    });
    walkTree(part, sr.get("/IDTree"), "/Names", plan.drop, 0, [&](const Value &key, const Value &value) {
      if (!key.is(Value::Kind::string)) return;
      idValues.push_back({k, stringBytes(key.text), &value});
    });
    // Checked before the addition, so that neither a declared value nor the running sum can
    // overflow 64 bits.
    if (declared > INT32_MAX) return unreadable(k, "too many structure keys");
    nextKey += std::max(declared, past);
    if (nextKey > INT32_MAX) return unreadable(k, "too many structure keys");
  }
  // The parent tree and ID tree nodes are dropped: the joined file has trees of its own. Nothing
  // that a page needs may go with them.
  for (size_t k = 0; k < parts.size(); ++k)
    if (plans[k].drop[plans[k].pages]) return unreadable(k, "page tree inside the structure tree");

  // IDs: the first part to hold one keeps it; a later part's copy gets a prefix of its own. A key
  // that one part lists twice counts once.
  {
    std::vector<std::unordered_set<std::string>> listed(parts.size());
    std::vector<PendingId> kept;
    for (PendingId &id : idValues) {
      // Without this, the second listing of an ID would find it taken by its own part and have it
      // renamed, although the first listing had kept it.
      if (!listed[id.part].insert(id.bytes).second) continue;
      if (takenIds.count(id.bytes)) {
        const std::string prefix = "p" + std::to_string(id.part);
        // An ID "h1" of part 2 that is already taken becomes "p2-h1" or, if that is taken too,
        // "p2.1-h1", and so on. The new name is entered among the taken ones, so a later ID that
        // happens to equal it is renamed in turn.
        std::string name = prefix + "-" + id.bytes;
        for (int n = 1; takenIds.count(name); ++n) name = prefix + "." + std::to_string(n) + "-" + id.bytes;
        plans[id.part].idRenames.emplace(id.bytes, name);
        id.bytes = std::move(name);
      }
      takenIds.insert(id.bytes);
      kept.push_back(std::move(id));
    }
    idValues = std::move(kept);
  }

  // Numbering: every kept object of part 0, then of part 1, ..., then the joined file's own.
  uint32_t next = 1;
  // New numbers run without gaps: if part 0 keeps 10 objects they become 1 to 10, and part 1
  // starts at 11. No object may be marked for dropping after this loop.
  for (size_t k = 0; k < parts.size(); ++k) {
    const Part &part = read[k];
    PartPlan &plan = plans[k];
    plan.renumber.assign(part.objects.size(), 0);
    for (size_t n = 1; n < part.objects.size(); ++n)
      if (part.objects[n].present && !plan.drop[n]) plan.renumber[n] = next++;
  }
  const uint32_t newPages = next++, newCatalog = next++;
  const uint32_t newStructRoot = tagged ? next++ : 0;

  std::vector<Writer> writers;
  writers.reserve(parts.size());
  for (size_t k = 0; k < parts.size(); ++k) writers.emplace_back(out, read[k], plans[k], newCatalog, newStructRoot);

  // The trees, sorted; of a key listed twice the first counts.
  for (const Pending &p : parentValues)
    parentTree.push_back({{}, p.key, std::to_string(p.key), writers[p.part].valueString(*p.value)});
  // The sort must be stable for the first of two equal keys to stay in front, since unique() keeps
  // the front one. Equal keys can come only from within one part, as the shifts keep the parts'
  // ranges apart.
  std::stable_sort(parentTree.begin(), parentTree.end(),
                   [](const TreeEntry &a, const TreeEntry &b) { return a.number < b.number; });
  parentTree.erase(std::unique(parentTree.begin(), parentTree.end(),
                               [](const TreeEntry &a, const TreeEntry &b) { return a.number == b.number; }),
                   parentTree.end());
  for (const PendingId &id : idValues)
    idTree.push_back({id.bytes, 0, literalString(id.bytes), writers[id.part].valueString(*id.value)});
  // Sorted by the decoded bytes after renaming, the order in which a name tree is searched. The
  // IDs are unique by now, so the sort need not be stable.
  std::sort(idTree.begin(), idTree.end(), [](const TreeEntry &a, const TreeEntry &b) { return a.sortKey < b.sortKey; });

  // Numbers for the trees are set aside before anything is written, as the structure root refers
  // to them. The leaf counts must match those of writeTree(), or the cross-reference table would
  // list numbers without an object. A tagged file gets a parent tree even if it is empty, but an
  // ID tree only when there are IDs.
  const uint32_t parentRoot = tagged ? next++ : 0;
  const uint32_t parentFirstLeaf = next;
  if (tagged) next += uint32_t((parentTree.size() + kLeafSize - 1) / kLeafSize);
  const uint32_t idRoot = tagged && !idTree.empty() ? next++ : 0;
  const uint32_t idFirstLeaf = next;
  if (idRoot) next += uint32_t((idTree.size() + kLeafSize - 1) / kLeafSize);

  size_t total = 0;
  for (const std::string &p : parts) total += p.size();
  out.clear();
  out.reserve(total + total / 16 + 4096);
  out.append(read[0].header);
  std::vector<uint64_t> offsets(next, 0);

  for (size_t k = 0; k < parts.size(); ++k) {
    const Part &part = read[k];
    const PartPlan &plan = plans[k];
    Writer &w = writers[k];
    for (size_t n = 1; n < part.objects.size(); ++n) {
      // Zero stands for both an unused number and a dropped object.
      if (!plan.renumber[n]) continue;
      const Object &o = part.objects[n];
      writeObjectStart(out, offsets, plan.renumber[n]);
      if (n == plan.pages && o.value.is(Value::Kind::dict)) {
        // The part's root page node hangs under the joined file's root.
        Value node = o.value;
        bool hasParent = false;
        for (size_t i = 0; i + 1 < node.items.size(); i += 2)
          if (node.items[i].text == "/Parent") {
            node.items[i + 1] = rawValue(refText(newPages));
            hasParent = true;
          }
        // The root of a page tree has no parent in its own file, so the entry usually has to be
        // added. The reference is a raw value because newPages is already a joined number.
        if (!hasParent) {
          Value key;
          key.kind = Value::Kind::name;
          key.text = "/Parent";
          node.items.push_back(std::move(key));
          node.items.push_back(rawValue(refText(newPages)));
        }
        w.value(node);
      } else
        w.value(o.value);
      // The line feeds around the data are not counted in its /Length.
      if (o.hasStream) {
        out += " stream\n";
        out.append(o.stream);
        out += "\nendstream";
      }
      out += "\nendobj\n";
    }
  }

  // The root page node.
  int64_t pageCount = 0;
  // The kids are the parts' root nodes, not their pages, so attributes that pages inherit from
  // their part's root go on applying to just those pages. The count is that of all pages: parts of
  // 12, 12 and 7 give 31.
  writeObjectStart(out, offsets, newPages);
  out += "<</Type /Pages\n/Count ";
  for (const PartPlan &plan : plans) pageCount += plan.pageCount;
  out += std::to_string(pageCount);
  out += "\n/Kids [";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += ' ';
    out += refText(plans[k].renumber[plans[k].pages]);
  }
  out += "]>>\nendobj\n";

  // The catalog: part 0's, over the joined page tree and structure tree.
  {
    const Value &catalog = read[0].objects[plans[0].catalog].value;
    writeObjectStart(out, offsets, newCatalog);
    out += "<</Type /Catalog\n/Pages " + refText(newPages);
    if (newStructRoot) out += "\n/StructTreeRoot " + refText(newStructRoot);
    for (size_t i = 0; i + 1 < catalog.items.size(); i += 2) {
      const std::string &key = catalog.items[i].text;
      // These three are written above with the joined references, and a second copy would repeat
      // the key.
      if (key == "/Type" || key == "/Pages" || key == "/StructTreeRoot") continue;
      out += '\n' + key + ' ';
      writers[0].value(catalog.items[i + 1]);
    }
    out += ">>\nendobj\n";
  }

  if (tagged) {
    writeObjectStart(out, offsets, newStructRoot);
    out += "<</Type /StructTreeRoot\n/K [";
    // Elements follow in the order of the parts, which keeps the reading order in line with the
    // pages. Each goes through its own part's writer, since the same number means different
    // objects in different parts.
    for (size_t i = 0; i < topElements.size(); ++i) {
      if (i) out += ' ';
      writers[topElements[i].first].value(*topElements[i].second);
    }
    out += "]\n/ParentTree " + refText(parentRoot);
    out += "\n/ParentTreeNextKey " + std::to_string(nextKey);
    if (idRoot) out += "\n/IDTree " + refText(idRoot);
    // Part 0's other entries (a role map, a class map) come along.
    size_t first = 0;
    while (first < parts.size() && !plans[first].structRoot) ++first;
    // This is the first part that has a structure tree, not necessarily part 0; `tagged`
    // guarantees that there is one. Such entries of later parts are not taken over.
    const Value &sr = read[first].objects[plans[first].structRoot].value;
    for (size_t i = 0; i + 1 < sr.items.size(); i += 2) {
      const std::string &key = sr.items[i].text;
      if (key == "/Type" || key == "/K" || key == "/ParentTree" || key == "/ParentTreeNextKey" || key == "/IDTree")
        continue;
      out += '\n' + key + ' ';
      writers[first].value(sr.items[i + 1]);
    }
    out += ">>\nendobj\n";
    writeTree(out, offsets, parentRoot, parentFirstLeaf, parentTree, "/Nums");
    if (idRoot) writeTree(out, offsets, idRoot, idFirstLeaf, idTree, "/Names");
  }

  // The cross-reference table and the trailer.
  const size_t xrefAt = out.size();
  out += "xref\n0 " + std::to_string(next) + "\n0000000000 65535 f \n";
  // An entry is exactly 20 bytes long, the space before the line feed included, because programs
  // compute an entry's place from its number. With the closing NUL it takes 21 of these 24.
  char line[24];
  for (uint32_t n = 1; n < next; ++n) {
    std::snprintf(line, sizeof line, "%010llu 00000 n \n", static_cast<unsigned long long>(offsets[n]));
    out += line;
  }
  // /Size is one more than the highest object number, which is what `next` holds after the last
  // number was given out.
  out += "trailer\n<</Size " + std::to_string(next) + "\n/Root " + refText(newCatalog);
  if (const Value *info = read[0].trailer.get("/Info")) {
    out += "\n/Info ";
    writers[0].value(*info);
  }
  // The strings in this list go out as written, since renaming applies only to strings under a
  // dictionary's /ID and /Headers keys.
  if (const Value *id = read[0].trailer.get("/ID")) {
    out += "\n/ID ";
    writers[0].value(*id);
  }
  out += ">>\nstartxref\n" + std::to_string(xrefAt) + "\n%%EOF\n";
  return {};
}
