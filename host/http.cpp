// The replies every route writes.
#include "http.h"

void page(Response &res, std::string text) {
  res.status = 200;
  res.contentType = "text/html; charset=utf-8";
  // Assignment replaces any headers already in the reply, so a route's extra headers must be added
  // after this call.
  res.headers = {
      {"Cache-Control", "no-store"}, {"X-Frame-Options", "SAMEORIGIN"}, {"X-Content-Type-Options", "nosniff"}};
  res.body = std::move(text);
}

void reply(Response &res, std::string jsonText) {
  res.status = 200;
  res.contentType = "application/json";
  res.headers = {{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}};
  res.body = std::move(jsonText);
  // The line feed is part of the body, so the Content-Length that send() takes from its size
  // includes it.
  res.body += '\n';
}

void errorReply(Response &res, int status, const std::string &message) {
  res.status = status;
  res.contentType = "text/plain; charset=utf-8";
  res.headers = {{"X-Content-Type-Options", "nosniff"}};
  res.body = message + "\n";
}

void errorReply(Response &res, const Error &e) {
  // This goes first because it assigns the whole header list; an X-Error-Kind added earlier would
  // be lost.
  errorReply(res, 400, e.message());
  res.headers.emplace_back("X-Error-Kind", e.kind() == ErrorKind::internal ? "internal" : "user");
}
