// The start-up sequence and the HTTP server: the only file that speaks HTTP (cpp-httplib); every
// request is turned into a plain Request and answered by dispatch().
#include <httplib.h>

#include <cstdlib>
#include <memory>
#include <thread>

#include "app.h"
#include "folders.h"
#include "http_presence.h"
#include "platform/platform.h"
#include "routes.h"
#include "startup.h"

namespace {

constexpr auto kWindowDelay = std::chrono::milliseconds(150);
constexpr size_t kPayloadLimit = 4 * 1048576; // above every route's own limit, which decides first

Request toRequest(const httplib::Request &in) {
  Request req;
  req.method = in.method;
  req.path = in.path;
  req.host = in.get_header_value("Host");
  req.token = in.get_header_value("X-Token");
  // Only the address's own query counts: a form-encoded body must never pose as one.
  if (const size_t q = in.target.find('?'); q != std::string::npos) {
    httplib::Params params;
    httplib::detail::parse_query_text(in.target.substr(q + 1), params);
    for (const auto &[k, v] : params) req.query.emplace(k, v);
  }
  req.body = in.body;
  return req;
}

void answer(App &app, const httplib::Request &in, httplib::Response &out) {
  Response res = dispatch(app, toRequest(in));
  out.status = res.status;
  for (const auto &[name, value] : res.headers) out.set_header(name, value);
  if (!res.presence) {
    out.set_content(std::move(res.body), res.contentType.c_str());
    return;
  }
  // The presence stream: a line feed at once, then one every period until a write fails.
  presenceOpened(app);
  out.set_chunked_content_provider(
      res.contentType,
      [](size_t offset, httplib::DataSink &sink) {
        if (offset > 0) {
          const auto until = Clock::now() + presencePeriod();
          while (Clock::now() < until) {
            if (!sink.is_writable()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
          }
        }
        return sink.write("\n", 1);
      },
      [&app](bool) { presenceClosed(app); });
}

// Only a POST that passes the guard has a body worth reading. Everything else (pages, refused
// requests of any method, even those the HTTP library has no routes for, and bodies of any size)
// is answered here, before a body is read, exactly as dispatch() answers it.
httplib::Server::HandlerResponse answerEarly(App &app, const httplib::Request &in, httplib::Response &out) {
  const bool api = in.path.rfind("/api/", 0) == 0;
  if (in.method == "POST" && api && hostAllowed(in.get_header_value("Host")) &&
      sameToken(in.get_header_value("X-Token"), app.token))
    return httplib::Server::HandlerResponse::Unhandled;
  answer(app, in, out);
  // A body we did not read must not be taken for the next request on this connection.
  if (in.has_header("Transfer-Encoding") ||
      (in.has_header("Content-Length") && in.get_header_value("Content-Length") != "0"))
    out.set_header("Connection", "close");
  return httplib::Server::HandlerResponse::Handled;
}

// Ends the process once no page has shown a sign of life for longer than the idle limit.
void watchdog(App &app) {
  for (;;) {
    std::this_thread::sleep_for(watchdogPeriod());
    if (pagesSilent(app, Clock::now())) std::_Exit(0);
  }
}

} // namespace

int runProgram() {
  platform::init();
  httplib::Server server;
  server.set_socket_options([](socket_t sock) { platform::configureListener(static_cast<uintptr_t>(sock)); });
  // Headers and body go out in separate writes: without this the body waits for the peer's delayed
  // acknowledgement (about 40 ms a reply). Set before binding, since accepted sockets inherit it.
  server.set_tcp_nodelay(true);

  // 1. One copy per machine: when the port is taken, show the running copy and leave.
  if (!server.bind_to_port(kListenHost, kPort)) {
    openApp(kStartAddress);
    return 0;
  }

  // 2-4. The token, the settings and the shared state.
  auto app = std::make_unique<App>();
  app->token = newToken();
  app->settings = loadSettings();
  app->ping = Clock::now();

  // 5-6. The window a moment later (the listener already queues its first connection) and the
  // idle watchdog.
  std::thread([] {
    std::this_thread::sleep_for(kWindowDelay);
    openApp(kStartAddress);
  }).detach();
  std::thread(watchdog, std::ref(*app)).detach();

  // 7. The pages, filled once.
  fillPages(*app);

  // 8. Serve. A PDF request waits in its worker while the browser loads /print from us, and every
  // open keep-alive connection holds a worker, so the pool is generous and keep-alive short.
  server.new_task_queue = [] { return new httplib::ThreadPool(16); };
  server.set_keep_alive_timeout(2);
  // A page's connection may serve many requests.
  server.set_keep_alive_max_count(1000);
  // cpp-httplib bounds each read rather than the whole header: 5 s without a byte ends it.
  server.set_read_timeout(5, 0);
  server.set_payload_max_length(kPayloadLimit);
  server.set_pre_routing_handler(
      [&app](const httplib::Request &req, httplib::Response &res) { return answerEarly(*app, req, res); });
  const auto handler = [&app](const httplib::Request &req, httplib::Response &res) { answer(*app, req, res); };
  server.Get(".*", handler);
  server.Post(".*", handler);
  server.Put(".*", handler);
  server.Patch(".*", handler);
  server.Delete(".*", handler);
  server.Options(".*", handler);
  server.listen_after_bind();
  return 0;
}
