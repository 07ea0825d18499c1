// The HTTP/1.1 server on standalone Asio. One thread runs the event loop: it accepts, reads every
// request head against its bounds and its deadline, answers the pages, the refusals and the pings
// itself, and holds the presence streams. A request that passed the guard and may take long (files,
// Word, PDF: the PDF waits while the browser loads /print from this very loop) goes to a worker.
#include "http_server.h"

#include <asio.hpp>

#include <array>
#include <cstdio>
#include <functional>
#include <list>
#include <string>

#include "http_parse.h"
#include "http_presence.h"
#include "platform/platform.h"
#include "routes.h"

using asio::ip::tcp;

namespace {

constexpr size_t kPayloadLimit = 16 * 1048576 + 65536;  // above every route's own limit, which decides first
constexpr size_t kMaxConnections = 256;                 // open at once, all clients together
constexpr size_t kMaxPerClient = 128;                   // from one address
constexpr auto kHeadDeadline = std::chrono::seconds(5); // a whole head, or an idle keep-alive wait
constexpr auto kBodyStall = std::chrono::seconds(10);   // a body that stops coming
constexpr auto kWriteDeadline = std::chrono::seconds(30);
constexpr auto kDrainTime = std::chrono::seconds(1); // reading what a refused client still sends
constexpr size_t kDrainBytes = 2 * kPayloadLimit;    // a whole refused body of any size we could take
constexpr size_t kMaxLive = 32;                      // presence streams, all clients together: a page holds one
constexpr int kWorkers = 4;                          // the short routes: settings, files, Word
constexpr int kExportWorkers = 4;                    // PDFs, which may wait on a browser for a minute
constexpr int kKeepAliveSeconds = 5;
// Every reply names the program, so that a second copy can tell it from any other listener.
const std::string kServerLine = std::string("Server: ") + kProductName + "\r\n";
constexpr size_t kBigExchange = 64 * 1024; // bodies and replies at least this large leave memory to give back

// Empties a buffer (or a request's) and lets its memory go. Assigning an empty one is not enough: a
// string that is assigned an empty string keeps its allocation, so a kept-alive connection would
// hold its largest body and reply until it closes, and giving back the free memory would not reach it.
template <class T> void release(T &held) {
  T gone = std::move(held); // takes the allocation along, and frees it here
  held = T{};
}

const char *reason(int status) {
  switch (status) {
  case 200:
    return "OK";
  case 400:
    return "Bad Request";
  case 403:
    return "Forbidden";
  case 404:
    return "Not Found";
  case 405:
    return "Method Not Allowed";
  case 408:
    return "Request Timeout";
  case 411:
    return "Length Required";
  case 413:
    return "Payload Too Large";
  case 414:
    return "URI Too Long";
  case 431:
    return "Request Header Fields Too Large";
  default:
    return "Internal Server Error";
  }
}

// The short English texts that answer protocol faults (no page sends such requests).
const char *faultText(int status) {
  switch (status) {
  case 408:
    return "request timeout";
  case 411:
    return "length required";
  case 413:
    return "payload too large";
  case 414:
    return "uri too long";
  case 431:
    return "header too large";
  case 500:
    return "internal error";
  default:
    return "bad request";
  }
}

// Content-Length as a number; false when it is not one.
bool parseLength(const std::string &text, size_t &out) {
  if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  out = static_cast<size_t>(std::stoull(text));
  return true;
}

Response answer(App &app, const Request &req) {
  try {
    return dispatch(app, req);
  } catch (...) {
    Response res;
    errorReply(res, 500, faultText(500));
    return res;
  }
}

struct Connection;

} // namespace

struct HttpServer {
  asio::io_context loop{1};
  tcp::acceptor acceptor{loop};
  asio::steady_timer acceptRetry{loop};
  asio::thread_pool workers{kWorkers};
  asio::thread_pool exports{kExportWorkers}; // apart, so that no save ever waits behind a PDF
  App *app = nullptr;
  size_t liveStreams = 0; // connections in `presence`
  std::list<std::shared_ptr<Connection>> connections;
  size_t peak = 0; // the most connections open at once since memory was last given back
  asio::steady_timer trim{loop};
  bool trimming = false;
  Clock::time_point trimFirst; // the first exchange since memory was last given back

  void accept();
  void admit(tcp::socket socket);
  void giveBackMemorySoon();
};

void HttpServerClose::operator()(HttpServer *server) const { delete server; }

namespace {

struct Connection : std::enable_shared_from_this<Connection> {
  enum State { head, body, work, write, presence, drain, closed };

  HttpServer &server;
  tcp::socket socket;
  asio::steady_timer timer;
  unsigned timerTurn = 0;
  std::string client; // the peer's address
  std::list<std::shared_ptr<Connection>>::iterator self;

  State state = head;
  Clock::time_point since; // when it entered its state: eviction takes the oldest first
  bool trusted = false;    // the current request passed the guard
  bool reading = false;
  bool writing = false;
  bool counted = false; // a presence stream counted in app.live
  size_t drained = 0;

  std::array<char, 16384> chunk;
  std::string in; // received, not yet used
  size_t scanFrom = 0;

  Request req;
  size_t bodyLength = 0;
  bool keepAlive = true;
  bool headOnly = false;
  bool leavesMemory = false; // a large body or reply, or a route's work: memory to give back after it
  std::string outHead, outBody;

  Connection(HttpServer &s, tcp::socket sock) : server(s), socket(std::move(sock)), timer(s.loop) {}

  // Waiting for a request may be cut short for a newcomer; so may a reply to a request that did not
  // pass the guard. A request that passed it and a presence stream never are.
  bool evictable() const { return state == head || (!trusted && (state == write || state == drain)); }

  void enter(State s) {
    state = s;
    since = Clock::now();
  }

  void arm(Clock::duration after) {
    timer.expires_after(after);
    timer.async_wait([me = shared_from_this(), turn = ++timerTurn](const std::error_code &ec) {
      if (!ec && turn == me->timerTurn && me->state != closed) me->onTimer();
    });
  }

  void start() { waitForRequest(); }

  void waitForRequest() {
    enter(head);
    trusted = false;
    release(req);
    arm(kHeadDeadline);
    if (!in.empty())
      onHeadBytes();
    else
      readMore();
  }

  void readMore() {
    if (reading || state == closed) return;
    reading = true;
    socket.async_read_some(asio::buffer(chunk), [me = shared_from_this()](const std::error_code &ec, size_t n) {
      me->reading = false;
      if (me->state == closed) return;
      if (ec) return me->close();
      me->onBytes(n);
    });
  }

  void onBytes(size_t n) {
    switch (state) {
    case head:
      in.append(chunk.data(), n);
      return onHeadBytes();
    case body: {
      const size_t take = std::min(n, bodyLength - req.body.size());
      req.body.append(chunk.data(), take);
      in.append(chunk.data() + take, n - take);
      arm(kBodyStall);
      return onBodyBytes();
    }
    case presence:
      return readMore(); // whatever comes now is dropped
    case drain:
      // Dropped too, but only so much: a client that floods us is not worth more reading.
      drained += n;
      if (drained > kDrainBytes) return close();
      return readMore();
    default:
      return;
    }
  }

  void onHeadBytes() {
    const HeadScan scan = scanHead(in, scanFrom);
    if (scan.kind == HeadScan::refused) return fault(scan.status);
    if (scan.kind == HeadScan::incomplete) return readMore();
    RequestHead parsed;
    const int bad = parseHead(std::string_view(in).substr(0, scan.size), parsed);
    in.erase(0, scan.size);
    scanFrom = 0;
    if (bad) return fault(bad);
    req = toRequest(parsed);
    const std::string &connection = parsed.header("Connection");
    keepAlive = connection != "close" && (parsed.version == "HTTP/1.1" || connection == "Keep-Alive");
    headOnly = parsed.method == "HEAD";
    const bool hasBody =
        parsed.has("Transfer-Encoding") || (parsed.has("Content-Length") && parsed.header("Content-Length") != "0");

    if (!readsBody(*server.app, req)) {
      // Pages and refusals are answered at once; a body they came with is never read, so the
      // connection cannot be used again.
      if (hasBody) keepAlive = false;
      return send(answer(*server.app, req));
    }
    trusted = true;
    if (parsed.has("Transfer-Encoding")) return fault(411);
    bodyLength = 0;
    if (parsed.has("Content-Length") && !parseLength(parsed.header("Content-Length"), bodyLength)) return fault(400);
    if (bodyLength > kPayloadLimit) return fault(413);
    leavesMemory = bodyLength >= kBigExchange;
    enter(body);
    req.body.reserve(bodyLength);
    const size_t take = std::min(in.size(), bodyLength);
    req.body.assign(in, 0, take);
    in.erase(0, take);
    arm(kBodyStall);
    if (req.body.size() < bodyLength && parsed.header("Expect") == "100-continue") {
      outHead = "HTTP/1.1 100 Continue\r\n\r\n";
      asio::async_write(socket, asio::buffer(outHead), [me = shared_from_this()](const std::error_code &ec, size_t) {
        if (me->state == closed) return;
        if (ec) return me->close();
        me->onBodyBytes();
      });
      return;
    }
    onBodyBytes();
  }

  void onBodyBytes() {
    if (req.body.size() < bodyLength) return readMore();
    enter(work);
    ++timerTurn; // no deadline while the route works
    timer.cancel();
    // The cheap signs of life stay on the loop; everything else may wait on files or processes.
    if (req.path == "/api/ping" || req.path == "/api/live") return send(answer(*server.app, req));
    // A route on the workers builds kits, documents and files: what it freed is given back after it.
    leavesMemory = true;
    const bool pdf = req.path == "/api/pdf" || req.path == "/api/pdf/soon";
    requestTaken(*server.app);
    asio::post(pdf ? server.exports : server.workers, [me = shared_from_this()] {
      Response res = answer(*me->server.app, me->req);
      requestAnswered(*me->server.app);
      asio::post(me->server.loop, [me, res = std::move(res)]() mutable { me->send(std::move(res)); });
    });
  }

  void fault(int status) {
    keepAlive = false;
    Response res;
    errorReply(res, status, faultText(status));
    send(std::move(res));
  }

  std::string headText(const Response &res) const {
    std::string text = "HTTP/1.1 " + std::to_string(res.status) + " " + reason(res.status) + "\r\n";
    text += kServerLine;
    if (!res.contentType.empty()) text += "Content-Type: " + res.contentType + "\r\n";
    for (const auto &[name, value] : res.headers) text += name + ": " + value + "\r\n";
    return text;
  }

  void send(Response res) {
    if (state == closed) return;
    if (res.presence) return startPresence(res);
    enter(write);
    release(req); // the body is no longer needed
    leavesMemory = leavesMemory || res.body.size() >= kBigExchange;
    outHead = headText(res);
    outHead += "Content-Length: " + std::to_string(res.body.size()) + "\r\n";
    outHead += keepAlive ? "Keep-Alive: timeout=" + std::to_string(kKeepAliveSeconds) + ", max=1000\r\n"
                         : std::string("Connection: close\r\n");
    outHead += "\r\n";
    outBody = headOnly ? std::string() : std::move(res.body);
    arm(kWriteDeadline);
    const std::array<asio::const_buffer, 2> buffers{asio::buffer(outHead), asio::buffer(outBody)};
    asio::async_write(socket, buffers, [me = shared_from_this()](const std::error_code &ec, size_t) {
      if (me->state == closed) return;
      if (ec) return me->close();
      release(me->outBody); // its memory goes back now, not at the next reply
      if (me->leavesMemory) me->server.giveBackMemorySoon();
      me->leavesMemory = false;
      if (me->keepAlive)
        me->waitForRequest();
      else
        me->startDrain();
    });
  }

  // The reply has gone; the peer may still be sending what we never read. Reading it for a moment
  // before closing lets the peer see the reply instead of a reset connection.
  void startDrain() {
    enter(drain);
    drained = 0;
    release(in);
    std::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_send, ignored);
    arm(kDrainTime);
    readMore();
  }

  void startPresence(const Response &res) {
    enter(presence);
    release(req);
    release(in);
    presenceOpened(*server.app);
    counted = true;
    // Streams have a cap of their own, and the oldest makes way: a page that is there opens its
    // stream again, and no number of streams can keep a page from connecting.
    if (++server.liveStreams > kMaxLive) {
      std::shared_ptr<Connection> oldest;
      for (const auto &c : server.connections)
        if (c->state == presence && c.get() != this && (!oldest || c->since < oldest->since)) oldest = c;
      if (oldest) oldest->close();
    }
    outHead = headText(res) + "Transfer-Encoding: chunked\r\n\r\n";
    beat();
    readMore(); // only to learn when the page goes away
  }

  // One line feed as a chunk of the never-ending reply; then the next one a period later.
  void beat() {
    if (!writing) {
      outHead += "1\r\n\n\r\n";
      writing = true;
      asio::async_write(socket, asio::buffer(outHead), [me = shared_from_this()](const std::error_code &ec, size_t) {
        me->writing = false;
        me->outHead.clear();
        if (ec && me->state != closed) me->close();
      });
    }
    arm(presencePeriod());
  }

  void onTimer() {
    switch (state) {
    case head:
      // An idle keep-alive connection just ends; a head begun but not finished in time is refused.
      if (in.empty()) return close();
      return fault(408);
    case presence:
      return beat();
    default:
      return close();
    }
  }

  void close() {
    if (state == closed) return;
    state = closed;
    ++timerTurn;
    timer.cancel();
    std::error_code ignored;
    socket.close(ignored);
    if (counted) {
      presenceClosed(*server.app);
      --server.liveStreams;
    }
    counted = false;
    release(in);
    release(outBody);
    server.connections.erase(self); // the last owner may now be a pending handler
    // A crowd of connections has gone (many clients, or someone flooding us): their buffers are free.
    if (server.peak >= 32 && server.connections.size() <= 8) server.giveBackMemorySoon();
  }
};

} // namespace

HttpServerPtr bindServer(const char *address, int port) {
  HttpServerPtr server(new HttpServer);
  std::error_code ec;
  server->acceptor.open(tcp::v4(), ec);
  if (ec) return nullptr;
  platform::configureListener(static_cast<uintptr_t>(server->acceptor.native_handle()));
  server->acceptor.bind(tcp::endpoint(asio::ip::make_address_v4(address, ec), static_cast<unsigned short>(port)), ec);
  if (ec) return nullptr;
  server->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return nullptr;
  return server;
}

void HttpServer::accept() {
  acceptor.async_accept([this](const std::error_code &ec, tcp::socket socket) {
    if (ec) {
      // Out of descriptors or the like: try again a moment later rather than spin.
      acceptRetry.expires_after(std::chrono::milliseconds(50));
      acceptRetry.async_wait([this](const std::error_code &) { accept(); });
      return;
    }
    admit(std::move(socket));
    accept();
  });
}

void HttpServer::admit(tcp::socket socket) {
  std::error_code ec;
  // Headers and body go out in one write; without this a reply could still wait for the peer's
  // delayed acknowledgement of an earlier one.
  socket.set_option(tcp::no_delay(true), ec);
  const auto peer = socket.remote_endpoint(ec);
  const std::string client = ec ? std::string() : peer.address().to_string();
  // Over a cap, the connection that has waited longest without a request of ours in progress makes
  // room; when there is none, the newcomer is turned away.
  const auto makeRoom = [&](bool sameClient) {
    std::shared_ptr<Connection> oldest;
    for (const auto &c : connections)
      if (c->evictable() && (!sameClient || c->client == client) && (!oldest || c->since < oldest->since)) oldest = c;
    if (!oldest) return false;
    oldest->close();
    return true;
  };
  // Presence streams are counted apart (kMaxLive).
  size_t fromClient = 0;
  for (const auto &c : connections) fromClient += c->client == client && c->state != Connection::presence;
  if ((fromClient >= kMaxPerClient && !makeRoom(true)) ||
      (connections.size() - liveStreams >= kMaxConnections && !makeRoom(false))) {
    socket.close(ec);
    return;
  }
  auto connection = std::make_shared<Connection>(*this, std::move(socket));
  connection->client = client;
  connections.push_front(connection);
  peak = std::max(peak, connections.size());
  connection->self = connections.begin();
  connection->start();
}

// What was freed after a large body, reply, a route's work or a crowd of connections goes back to
// the system once the exchanges stop for a moment (the C library keeps freed memory otherwise): a
// burst of requests keeps what its next request would take again, but never for more than a second.
// Done on the loop after the reply has gone, it delays no request.
void HttpServer::giveBackMemorySoon() {
  const auto now = Clock::now();
  if (!trimming) {
    trimming = true;
    trimFirst = now;
  }
  trim.expires_at(std::min(now + std::chrono::milliseconds(200), trimFirst + std::chrono::seconds(1)));
  trim.async_wait([this](const std::error_code &ec) {
    if (ec) return; // put off by a later exchange
    trimming = false;
    peak = connections.size();
    platform::releaseFreeMemory();
  });
}

bool copyListens(const char *address, int port) {
  // Any request will do: every reply of ours carries the Server line. A copy that is still starting
  // (loading a large settings file) answers once it serves; one that says nothing for ten seconds
  // is not taken for us.
  asio::io_context io;
  tcp::socket socket(io);
  std::string reply;
  std::array<char, 1024> buf;
  const std::string request = std::string("POST /api/ping HTTP/1.1\r\nHost: ") + address + ":" + std::to_string(port) +
                              "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  std::error_code ec;
  const tcp::endpoint at(asio::ip::make_address_v4(address, ec), static_cast<unsigned short>(port));
  std::function<void()> readMore = [&] {
    socket.async_read_some(asio::buffer(buf), [&](const std::error_code &e, size_t n) {
      reply.append(buf.data(), n);
      if (!e && reply.find("\r\n\r\n") == std::string::npos && reply.size() < 16384) readMore();
    });
  };
  socket.async_connect(at, [&](const std::error_code &e) {
    if (e) return;
    asio::async_write(socket, asio::buffer(request), [&](const std::error_code &w, size_t) {
      if (!w) readMore();
    });
  });
  io.run_for(std::chrono::seconds(10));
  const size_t end = reply.find("\r\n\r\n");
  return reply.rfind("HTTP/1.", 0) == 0 && end != std::string::npos &&
         reply.substr(0, end + 2).find("\r\n" + std::string(kServerLine)) != std::string::npos;
}

void serve(HttpServer &server, App &app) {
  server.app = &app;
  server.accept();
  for (;;) {
    server.loop.run();
    server.loop.restart();
  }
}
