// Reading the body of an API request.
#include "api.h"

// The body is cut to the limit before firstValue scans it, and readId turns an error, a non-object
// or a non-string id into "".
Error readBody(const Request &req, size_t limit, std::string &raw, json *parsed) {
  const std::string_view body(req.body);
  return firstValue(body.substr(0, std::min(limit, body.size())), raw, parsed);
}

std::string readId(const Request &req, size_t limit) {
  std::string raw;
  json v;
  if (readBody(req, limit, raw, &v) || !v.is_object()) return "";
  const auto it = v.find("id");
  return it != v.end() && it->is_string() ? it->get<std::string>() : "";
}
