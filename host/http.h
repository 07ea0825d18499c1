// Requests and replies as plain records, so that every route is a plain function that tests can
// call without a socket; server.cpp alone speaks HTTP.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error.h"

struct Request {
  std::string method;
  std::string path;
  std::string host;  // the Host header
  std::string token; // the X-Token header
  std::map<std::string, std::string> query;
  std::string body;
};

struct Response {
  int status = 200;
  std::string contentType;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // The reply is the presence stream of /api/live: the headers, then a line feed at once and another
  // every presence period for as long as the page keeps the connection open. The body stays empty.
  bool presence = false;
};

// Writes a page: HTML, never cached, not to be framed by other sites.
void page(Response &res, std::string text);
// Writes a JSON reply (text already encoded) followed by a line feed.
void reply(Response &res, std::string jsonText);
// Writes an error reply: the status and the message as plain text with a line feed.
void errorReply(Response &res, int status, const std::string &message);
// Writes the reply of a route that failed: 400 with the error's message, and its kind in the header
// X-Error-Kind ("user" or "internal"), by which the pages tell a message for the user from the
// program's own words.
void errorReply(Response &res, const Error &e);
