// The route table, the request guard and the page routes.
#pragma once
#include <string>

#include "app.h"
#include "http.h"
#include "json_util.h"

// An API route: on success it writes its reply and returns no error; on failure it writes nothing
// and returns the error, which the guard turns into a 400 reply.
using ApiHandler = Error (*)(App &, const Request &, Response &);

// Fills the three page templates once, with the token and the shared scripts, style and images.
void fillPages(App &app);
// Replaces every placeholder of a template, one after the other.
std::string fill(const App &app, std::string text);

// Answers one request: the Host check, the page routes, then the guard and the API routes.
Response dispatch(App &app, const Request &req);

// Constant-time comparison of a presented token with the run's token.
bool sameToken(const std::string &presented, const std::string &token);

// Whether the Host header names our own address (a page of another site that pointed its name at
// 127.0.0.1 must not read ours).
bool hostAllowed(const std::string &host);

// Route handlers, one per path under /api/.
Error apiState(App &, const Request &, Response &);
Error apiPing(App &, const Request &, Response &);
Error apiAccept(App &, const Request &, Response &);
Error apiDraft(App &, const Request &, Response &);
Error apiPrint(App &, const Request &, Response &);
Error apiPlay(App &, const Request &, Response &);
Error apiExport(App &, const Request &, Response &);
Error apiRoomFile(App &, const Request &, Response &);
Error apiResults(App &, const Request &, Response &);
Error apiRoomsSave(App &, const Request &, Response &);
Error apiRoomsGet(App &, const Request &, Response &);
Error apiRoomsDelete(App &, const Request &, Response &);
Error apiDocx(App &, const Request &, Response &);
Error apiPdf(App &, const Request &, Response &);
Error apiPdfSoon(App &, const Request &, Response &);
Error apiOpen(App &, const Request &, Response &);
Error apiLive(App &, const Request &, Response &); // http_presence.cpp
Error apiPictures(App &, const Request &, Response &); // pictures.cpp

// The first JSON value of the body, read through a limit: it must end within the first `limit`
// bytes; whatever follows it is never looked at.
// `parsed`, when given, receives the decoded value.
Error readBody(const Request &req, size_t limit, std::string &raw, json *parsed = nullptr);

// The `id` text member of a small body; "" when the body cannot be read.
std::string readId(const Request &req, size_t limit);
