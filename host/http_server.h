// The program's own HTTP/1.1 server: one event loop holds every connection (waiting, reading,
// writing, presence streams), so no number of idle or slow clients can keep the pages from being
// answered; the API routes that may block (files, Word, PDF) run on a small pool of workers.
#pragma once
#include <memory>

#include "app.h"

struct HttpServer;
struct HttpServerClose {
  void operator()(HttpServer *server) const;
};
using HttpServerPtr = std::unique_ptr<HttpServer, HttpServerClose>;

// Binds the listener on address:port, which must then belong to this process alone. Null when it
// cannot be bound (as a rule because another copy of the program listens there).
HttpServerPtr bindServer(const char *address, int port);

// Whether the program that listens on address:port is a copy of this one (its replies name it).
bool copyListens(const char *address, int port);

// Serves the app's routes on the bound listener, on the calling thread, until the process ends.
void serve(HttpServer &server, App &app);
