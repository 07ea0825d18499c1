// What every API route uses besides the replies of http.h: the handler contract and reading the
// request's body.
#pragma once
#include <string>

#include "http.h"
#include "json_util.h"

struct App;

// An API route: on success it writes its reply and returns no error; on failure it writes nothing
// and returns the error, which the guard turns into a 400 reply.
using ApiHandler = Error (*)(App &, const Request &, Response &);

// The first JSON value of the body, read through a limit: it must end within the first `limit`
// bytes; whatever follows it is never looked at.
// `parsed`, when given, receives the decoded value.
Error readBody(const Request &req, size_t limit, std::string &raw, json *parsed = nullptr);

// The body limit of a route that takes a whole room (the draft, a save, a room file): the largest
// room the editor makes, twenty stations for eight teams with every text at its limit, is about
// 146 KB, and a room is always smaller than the kit made of it (whose limit this is too).
inline constexpr size_t kRoomBodyLimit = 1048576;

// The `id` text member of a small body; "" when the body cannot be read.
std::string readId(const Request &req, size_t limit);
