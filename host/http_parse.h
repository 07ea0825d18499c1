// Reading an HTTP/1.1 request head from the bytes that have come so far: whether it is complete,
// too large, or malformed, and the plain Request the routes read. No sockets here, so the tests
// can feed it any bytes.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http.h"

// The bounds of a request head. They are checked on every read, so a client can never make us
// hold more than this for it, however slowly or endlessly it sends.
inline constexpr size_t kHeadBytes = 16 * 1024;
inline constexpr size_t kHeadLines = 100;    // the request line and the header lines
inline constexpr size_t kTargetBytes = 8192; // the request line alone

struct RequestHead {
  std::string method, target, version;
  std::vector<std::pair<std::string, std::string>> headers; // in the order they came
  // The value of the first header of that name (any case), or "".
  const std::string &header(std::string_view name) const;
  bool has(std::string_view name) const;
};

struct HeadScan {
  enum Kind { incomplete, complete, refused } kind = incomplete;
  size_t size = 0; // complete: the bytes of the head, blank line included
  int status = 0;  // refused: 400, 414 or 431
};

// Looks at the bytes received so far on a connection waiting for a request. `from` is where the
// previous look stopped (the blank line is searched only in what is new); pass 0 the first time.
HeadScan scanHead(std::string_view received, size_t &from);

// Parses a complete head (as scanHead measured it). Returns 0, or the status to refuse it with.
int parseHead(std::string_view head, RequestHead &out);

// The Request that dispatch() reads: the path and the query decoded, the Host and X-Token headers.
Request toRequest(const RequestHead &head);

// Decodes %XX escapes (and '+' as a space in a query).
std::string decodeUrl(std::string_view s, bool plusIsSpace);
