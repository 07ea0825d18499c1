// The request head: where it ends, its bounds (checked while it is still coming), and what the
// routes read from it.
#include <gtest/gtest.h>

#include "http_parse.h"

namespace {

// Feeds the bytes in pieces of `step`, as slow clients send them; returns the scan after the last.
HeadScan feed(const std::string &bytes, size_t step) {
  // Kept across the calls for one head; a new head starts at zero.
  size_t from = 0;
  HeadScan scan;
  // Each round hands over everything received so far, not just the new piece. With 24 bytes and a
  // step of 7 the scans see 7, 14, 21 and 24 bytes. The loop ends at the first verdict, or with
  // the last byte even if the head is still incomplete.
  for (size_t n = std::min(step, bytes.size());; n = std::min(n + step, bytes.size())) {
    scan = scanHead(std::string_view(bytes).substr(0, n), from);
    if (scan.kind != HeadScan::incomplete || n == bytes.size()) return scan;
  }
}

// The result has no blank line at its end: callers add "\r\n" when the head is to be complete.
std::string headers(size_t count, size_t valueBytes) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += "X-H" + std::to_string(i) + ": " + std::string(valueBytes, 'v') + "\r\n";
  return out;
}

} // namespace

// The request line counts as a line, so 99 headers make the 100 that are allowed and 100 make one
// too many. In the 16 KiB case the fixed text is 23 bytes: 16 for the request line, 3 for "X: "
// and 4 for the line ends. An overlong request line has a status of its own, 414.
TEST(RequestHead, EndAndBoundsAreFoundWhileReading) {
  const std::string get = "GET / HTTP/1.1\r\nHost: 127.0.0.1:47823\r\n\r\n";
  const struct {
    const char *what;
    std::string bytes;
    HeadScan::Kind kind;
    size_t size; // complete: the head's length
    int status;  // refused
  } cases[] = {
      {"a whole head", get, HeadScan::complete, get.size(), 0},
      {"a head and the body after it", get + "{}", HeadScan::complete, get.size(), 0},
      {"bare line feeds", "GET / HTTP/1.1\nHost: x\n\n", HeadScan::complete, 24, 0},
      {"line ends before the request", "\r\n\r\n" + get, HeadScan::complete, get.size() + 4, 0},
      {"no blank line yet", "GET / HTTP/1.1\r\nHost: x\r\n", HeadScan::incomplete, 0, 0},
      {"99 header lines", "GET / HTTP/1.1\r\n" + headers(99, 10) + "\r\n", HeadScan::complete, 0, 0},
      {"100 header lines", "GET / HTTP/1.1\r\n" + headers(100, 10) + "\r\n", HeadScan::refused, 0, 431},
      {"101 lines and no end", "GET / HTTP/1.1\r\n" + headers(100, 1), HeadScan::refused, 0, 431},
      {"16 KiB exactly", "GET / HTTP/1.1\r\nX: " + std::string(16384 - 23, 'v') + "\r\n\r\n", HeadScan::complete, 16384,
       0},
      {"one byte more", "GET / HTTP/1.1\r\nX: " + std::string(16384 - 22, 'v') + "\r\n\r\n", HeadScan::refused, 0, 431},
      {"an endless header line", "GET / HTTP/1.1\r\nX: " + std::string(40000, 'v'), HeadScan::refused, 0, 431},
      {"an endless request line", "GET /" + std::string(9000, 'a'), HeadScan::refused, 0, 414},
      {"endless line ends", std::string(20000, '\n'), HeadScan::refused, 0, 431},
  };
  for (const auto &c : cases) {
    // The outcome must not depend on how the bytes happen to be split.
    for (const size_t step : {size_t{1}, size_t{7}, size_t{4096}, c.bytes.size()}) {
      // One scan per byte adds up, so the long cases are left to the larger pieces.
      if (step == 1 && c.bytes.size() > 5000) continue;
      const HeadScan scan = feed(c.bytes, step);
      EXPECT_EQ(scan.kind, c.kind) << c.what << ", pieces of " << step;
      // A size of 0 in the table means that the length is not checked for that case.
      if (c.kind == HeadScan::complete && c.size) {
        EXPECT_EQ(scan.size, c.size) << c.what;
      }
      if (c.kind == HeadScan::refused) {
        EXPECT_EQ(scan.status, c.status) << c.what;
      }
    }
  }
}

TEST(RequestHead, ParsesWhatTheRoutesRead) {
  const struct {
    const char *what;
    std::string head;
    int status;
    std::string method, path, host, token;
    std::map<std::string, std::string> query;
  } cases[] = {
      {"a page",
       "GET /print?k=abc&auto=1 HTTP/1.1\r\nHost: 127.0.0.1:47823\r\n\r\n",
       0,
       "GET",
       "/print",
       "127.0.0.1:47823",
       "",
       {{"k", "abc"}, {"auto", "1"}}},
      {"an API call, any case of names, spaces around values",
       "POST /api/ping HTTP/1.1\r\nhOsT:   localhost:47823  \r\nx-token:\tt0k\r\n\r\n",
       0,
       "POST",
       "/api/ping",
       "localhost:47823",
       "t0k",
       {}},
      {"the first of two headers counts",
       "POST /api/ping HTTP/1.1\r\nX-Token: a\r\nX-Token: b\r\n\r\n",
       0,
       "POST",
       "/api/ping",
       "",
       "a",
       {}},
      {"escapes in path and query, a fragment dropped",
       "GET /pr%69nt?k=a%2Bb+c&k=second#k=frag HTTP/1.0\r\n\r\n",
       0,
       "GET",
       "/print",
       "",
       "",
       {{"k", "a+b c"}}},
      {"lines without a colon or a value carry nothing",
       "GET / HTTP/1.1\r\nnonsense\r\nX-Token:\r\n\r\n",
       0,
       "GET",
       "/",
       "",
       "",
       {}},
      {"HTTP/1.0", "HEAD / HTTP/1.0\r\n\r\n", 0, "HEAD", "/", "", "", {}},
      {"an unknown method", "BREW / HTTP/1.1\r\n\r\n", 400, "", "", "", "", {}},
      {"lower-case method", "get / HTTP/1.1\r\n\r\n", 400, "", "", "", "", {}},
      {"two fields", "GET /\r\n\r\n", 400, "", "", "", "", {}},
      {"four fields", "GET / HTTP/1.1 x\r\n\r\n", 400, "", "", "", "", {}},
      {"HTTP/2.0", "GET / HTTP/2.0\r\n\r\n", 400, "", "", "", "", {}},
      {"a folded header line", "GET / HTTP/1.1\r\nX-Token: a\r\n b\r\n\r\n", 400, "", "", "", "", {}},
  };
  for (const auto &c : cases) {
    RequestHead head;
    EXPECT_EQ(parseHead(c.head, head), c.status) << c.what;
    // The table holds no fields to compare for a refused head.
    if (c.status) continue;
    const Request req = toRequest(head);
    EXPECT_EQ(req.method, c.method) << c.what;
    EXPECT_EQ(req.path, c.path) << c.what;
    EXPECT_EQ(req.host, c.host) << c.what;
    EXPECT_EQ(req.token, c.token) << c.what;
    // In the escaped query "%2B" becomes a plus and the bare "+" a space, so "a%2Bb+c" reads "a+b
    // c". The first k wins over the second, and what follows "#" is not part of the query.
    EXPECT_EQ(req.query, c.query) << c.what;
    // toRequest is given just the head, so the body is still empty at this point.
    EXPECT_TRUE(req.body.empty()) << c.what;
  }
}

TEST(RequestHead, ConnectionAndBodyHeadersAreFoundByAnyCase) {
  RequestHead head;
  ASSERT_EQ(parseHead("POST /api/draft HTTP/1.1\r\ncontent-length: 12\r\nCONNECTION: close\r\n\r\n", head), 0);
  EXPECT_TRUE(head.has("Content-Length"));
  EXPECT_EQ(head.header("Content-Length"), "12");
  EXPECT_EQ(head.header("Connection"), "close");
  // header() gives "" for a name that is absent, so has() is the call that tells whether it was
  // sent.
  EXPECT_FALSE(head.has("Transfer-Encoding"));
  EXPECT_EQ(head.header("Transfer-Encoding"), "");
}
