// The route table, the request guard and the page routes.
#pragma once
#include <string>

#include "api.h"
#include "app.h"
#include "http.h"
#include "json_util.h"

// Fills the three page templates once, with the token and the shared scripts, style and images.
void fillPages(App &app);
// Replaces every placeholder of a template, one after the other.
std::string fill(const App &app, std::string text);

// Answers one request: the Host check, the page routes, then the guard and the API routes.
Response dispatch(App &app, const Request &req);

// The guard of the API routes: 0 when a request may reach its handler, else the status that refuses
// it: 403 when it names another Host or lacks the run's token, 405 when it is no POST.
int refusal(const App &app, const Request &req);

// Whether dispatch would hand this request to a handler, which reads its body: a path under /api/
// that passes the guard. Every other request is answered without its body.
bool readsBody(const App &app, const Request &req);

// Constant-time comparison of a presented token with the run's token.
bool sameToken(const std::string &presented, const std::string &token);

// Whether the Host header names our own address (a page of another site that pointed its name at
// 127.0.0.1 must not read ours).
bool hostAllowed(const std::string &host);

// Route handlers, one per path under /api/ (settings_routes.cpp, kit_routes.cpp, file_routes.cpp,
// export_routes.cpp and the two named).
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
Error apiLive(App &, const Request &, Response &);     // http_presence.cpp
Error apiPictures(App &, const Request &, Response &); // pictures.cpp
