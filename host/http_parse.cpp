// The request head: found, bounded, parsed.
#include "http_parse.h"

#include <algorithm>

namespace {

bool spaceOrTab(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && spaceOrTab(s.front())) s.remove_prefix(1);
  while (!s.empty() && spaceOrTab(s.back())) s.remove_suffix(1);
  return s;
}

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The lines of a head, each without its line end (CRLF or a bare LF).
std::vector<std::string_view> lines(std::string_view head) {
  std::vector<std::string_view> out;
  while (!head.empty()) {
    const size_t end = head.find('\n');
    std::string_view line = head.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (end == std::string_view::npos) break;
    head.remove_prefix(end + 1);
  }
  return out;
}

constexpr std::string_view kMethods[] = {"GET",     "HEAD",    "POST",  "PUT",  "DELETE",
                                         "CONNECT", "OPTIONS", "TRACE", "PATCH"};

} // namespace

const std::string &RequestHead::header(std::string_view name) const {
  static const std::string none;
  for (const auto &[key, value] : headers)
    if (sameName(key, name)) return value;
  return none;
}

bool RequestHead::has(std::string_view name) const {
  return std::any_of(headers.begin(), headers.end(), [&](const auto &h) { return sameName(h.first, name); });
}

HeadScan scanHead(std::string_view received, size_t &from) {
  // Line ends before a request are allowed (a client may end its previous body with one); they
  // count towards the bounds like any other byte.
  size_t start = 0;
  while (start < received.size() && (received[start] == '\r' || received[start] == '\n')) ++start;
  HeadScan scan;
  for (size_t i = std::max(from, start); i < received.size(); ++i) {
    if (received[i] != '\n') continue;
    // A line end: the head ends when the line before it is empty.
    const size_t lineEnd = i > 0 && received[i - 1] == '\r' ? i - 1 : i;
    if (lineEnd > start && received[lineEnd - 1] == '\n') {
      scan.kind = HeadScan::complete;
      scan.size = i + 1;
      break;
    }
  }
  // Next time, look again from just before the end: the blank line may be split between reads.
  from = received.size() > 2 ? received.size() - 2 : 0;
  const std::string_view head = received.substr(0, scan.kind == HeadScan::complete ? scan.size : received.size());
  const size_t firstEnd = std::min(head.find('\n', start), head.size());
  size_t lineCount =
      static_cast<size_t>(std::count(head.begin() + static_cast<std::ptrdiff_t>(start), head.end(), '\n'));
  if (scan.kind == HeadScan::complete) --lineCount; // the blank line that ends it
  if (firstEnd - start > kTargetBytes) return {HeadScan::refused, 0, 414};
  if (head.size() > kHeadBytes || lineCount > kHeadLines) return {HeadScan::refused, 0, 431};
  return scan;
}

int parseHead(std::string_view head, RequestHead &out) {
  while (!head.empty() && (head.front() == '\r' || head.front() == '\n')) head.remove_prefix(1);
  const std::vector<std::string_view> all = lines(head);
  if (all.empty()) return 400;
  // The request line: three fields separated by spaces.
  std::vector<std::string_view> fields;
  for (std::string_view rest = all[0]; !rest.empty();) {
    const size_t space = rest.find(' ');
    const std::string_view field = rest.substr(0, space);
    if (!field.empty()) fields.push_back(field);
    if (space == std::string_view::npos) break;
    rest.remove_prefix(space + 1);
  }
  if (fields.size() != 3) return 400;
  out.method = std::string(fields[0]);
  out.target = std::string(fields[1]);
  out.version = std::string(fields[2]);
  if (std::find(std::begin(kMethods), std::end(kMethods), fields[0]) == std::end(kMethods)) return 400;
  if (out.version != "HTTP/1.1" && out.version != "HTTP/1.0") return 400;
  // Header lines: "name: value". A line with no colon or no value carries nothing and is skipped;
  // a line that starts with white space (an obsolete folded line) is refused.
  for (size_t i = 1; i < all.size(); ++i) {
    const std::string_view line = all[i];
    if (line.empty()) break;
    if (spaceOrTab(line.front())) return 400;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) continue;
    const std::string_view value = trim(line.substr(colon + 1));
    if (value.empty()) continue;
    out.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  return 0;
}

std::string decodeUrl(std::string_view s, bool plusIsSpace) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
      i += 2;
    } else if (plusIsSpace && s[i] == '+') {
      out += ' ';
    } else {
      out += s[i];
    }
  }
  return out;
}

Request toRequest(const RequestHead &head) {
  Request req;
  req.method = head.method;
  std::string_view target = head.target;
  target = target.substr(0, target.find('#'));
  const size_t q = target.find('?');
  req.path = decodeUrl(target.substr(0, q), false);
  // The query: name=value pairs between '&'; the first pair of a name counts.
  if (q != std::string_view::npos) {
    for (std::string_view rest = target.substr(q + 1); !rest.empty();) {
      const size_t amp = rest.find('&');
      const std::string_view pair = trim(rest.substr(0, amp));
      if (!pair.empty()) {
        const size_t eq = pair.find('=');
        std::string name = decodeUrl(trim(pair.substr(0, eq)), true);
        std::string value = eq == std::string_view::npos ? "" : decodeUrl(trim(pair.substr(eq + 1)), true);
        if (!name.empty()) req.query.emplace(std::move(name), std::move(value));
      }
      if (amp == std::string_view::npos) break;
      rest.remove_prefix(amp + 1);
    }
  }
  req.host = head.header("Host");
  req.token = head.header("X-Token");
  return req;
}
