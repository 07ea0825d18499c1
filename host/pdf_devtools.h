// A browser's DevTools connection over a pipe: commands out, answers and events in, every message
// one JSON text ended by a NUL byte. Several threads may send commands and wait at once, each for its
// own answers and its own session's events.
#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "error.h"
#include "json_util.h"
#include "platform/platform.h"

class DevTools {
public:
  using Deadline = std::chrono::steady_clock::time_point;

  // Takes over our ends of the pipe; a reader thread collects what the browser sends.
  explicit DevTools(platform::Channel channel);
  // Hangs up: a browser whose pipe closes ends by itself.
  ~DevTools();
  // Closes our writing end now.
  void hangUp();
  DevTools(const DevTools &) = delete;
  DevTools &operator=(const DevTools &) = delete;

  // Sends a command (to a page's session when `session` is not empty) and waits for its answer
  // until the deadline. Fails with "browser gone", "timeout" or the browser's own error message.
  Error call(const std::string &method, const json &params, const std::string &session, Deadline deadline,
             json *result = nullptr);
  // Waits for an event of a session, received since the last forget(), whose params satisfy
  // `match`. Fails like call().
  Error waitFor(const std::string &method, const std::string &session, const std::function<bool(const json &)> &match,
                Deadline deadline);
  // Drops the events received so far (those of one session, when `session` is not empty: other
  // sessions may be waiting for theirs meanwhile).
  void forget(const std::string &session = "");
  // True once the browser's side of the pipe has closed, or markGone() was called.
  bool gone();
  // Ends every wait at once, as when the browser's process is seen to end.
  void markGone();

private:
  struct Inbox {
    std::mutex mu;
    std::condition_variable cv;
    std::deque<json> messages; // answers not yet taken and events not yet forgotten
    bool closed = false;
  };
  static void read(int64_t from, std::shared_ptr<Inbox> inbox);

  platform::Channel channel_;
  std::shared_ptr<Inbox> inbox_;
  std::mutex sendMu_; // guards channel_.toChild and nextId_
  long long nextId_ = 0;
};

// A text member of a message, or "" when it is missing or not a text.
std::string textOf(const json &message, const char *name);
