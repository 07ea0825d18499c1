// The DevTools connection of the printing browser, over its pipe.
#include "pdf_devtools.h"

#include <thread>
#include <vector>

// The inbox is held through a shared_ptr because the reader thread and this object can each be the
// last to use it.
DevTools::DevTools(platform::Channel channel) : channel_(channel), inbox_(std::make_shared<Inbox>()) {
  // The reader owns our reading end and lets it go when the browser's side closes, which may be
  // after this object is gone.
  std::thread(read, channel_.fromChild, inbox_).detach();
}

DevTools::~DevTools() {
  hangUp();
  markGone();
}

// Taking sendMu_ lets a command that is being written finish before the end is closed. The -1 then
// makes a later call() fail with "browser gone" before it writes anything.
void DevTools::hangUp() {
  std::lock_guard lock(sendMu_);
  platform::closeChannel(channel_.toChild);
  channel_.toChild = -1;
}

void DevTools::read(int64_t from, std::shared_ptr<Inbox> inbox) {
  std::string pending;
  std::vector<char> buf(1 << 16);
  for (;;) {
    const size_t n = platform::readChannel(from, buf.data(), buf.size());
    if (n == 0) break;
    // The bytes before this point were searched in earlier rounds and hold no NUL, so a large
    // message that arrives in many pieces is not scanned again from its start.
    const size_t searchFrom = pending.size();
    pending.append(buf.data(), n);
    size_t start = 0;
    for (size_t end = pending.find('\0', searchFrom); end != std::string::npos; end = pending.find('\0', start)) {
      json message;
      // A text that does not parse, or is not an object, is skipped and the reading goes on with
      // the next one.
      if (!parseJson(std::string_view(pending).substr(start, end - start), message) && message.is_object()) {
        std::lock_guard lock(inbox->mu);
        // After markGone() the pipe is still read to its end, but the messages are thrown away, so
        // the queue cannot grow with nobody left to take them.
        if (!inbox->closed) inbox->messages.push_back(std::move(message));
        inbox->cv.notify_all();
      }
      start = end + 1;
    }
    pending.erase(0, start);
    // A PDF comes as one message of tens of MiB: the buffer does not keep that size between them.
    if (pending.capacity() > (1u << 20) && pending.size() < (1u << 16)) pending.shrink_to_fit();
  }
  platform::closeChannel(from);
  std::lock_guard lock(inbox->mu);
  inbox->closed = true;
  inbox->messages.clear();
  inbox->cv.notify_all();
}

void DevTools::markGone() {
  std::lock_guard lock(inbox_->mu);
  inbox_->closed = true;
  inbox_->messages.clear();
  inbox_->cv.notify_all();
}

// sendMu_ covers only the numbering and the writing, so other threads can send while this one
// waits. Each caller picks its answer out of the shared queue by id, in whatever order the answers
// come.
Error DevTools::call(const std::string &method, const json &params, const std::string &session, Deadline deadline,
                     json *result) {
  long long id;
  {
    std::lock_guard lock(sendMu_);
    id = ++nextId_;
    json command = {{"id", id}, {"method", method}, {"params", params}};
    if (!session.empty()) command["sessionId"] = session;
    // The replace handler turns invalid UTF-8 into a replacement character, where the default one
    // would throw.
    std::string text = command.dump(-1, ' ', false, json::error_handler_t::replace);
    text += '\0';
    if (channel_.toChild == -1 || !platform::writeChannel(channel_.toChild, text.data(), text.size()))
      return Error::internal("browser gone");
  }
  std::unique_lock lock(inbox_->mu);
  for (;;) {
    // The queue is searched before the first wait, because the answer may have come before this
    // lock was taken and its notification would then be missed.
    for (auto it = inbox_->messages.begin(); it != inbox_->messages.end(); ++it) {
      const auto found = it->find("id");
      if (found == it->end() || !found->is_number_integer() || found->get<long long>() != id) continue;
      json answer = std::move(*it);
      inbox_->messages.erase(it);
      if (const auto error = answer.find("error"); error != answer.end()) {
        const auto text = error->find("message");
        return Error::internal(method + ": " +
                               (text != error->end() && text->is_string() ? text->get<std::string>() : "error"));
      }
      if (result) {
        const auto r = answer.find("result");
        *result = r != answer.end() ? std::move(*r) : json::object();
      }
      return Error();
    }
    if (inbox_->closed) return Error::internal("browser gone");
    if (inbox_->cv.wait_until(lock, deadline) == std::cv_status::timeout) return Error::internal("timeout");
  }
}

// `match` runs with the inbox locked, so it must not call back into this object. The first event
// that matches is removed and later ones stay queued. An empty `session` matches only messages
// without a session id.
Error DevTools::waitFor(const std::string &method, const std::string &session,
                        const std::function<bool(const json &)> &match, Deadline deadline) {
  static const json none = json::object();
  std::unique_lock lock(inbox_->mu);
  for (;;) {
    for (auto it = inbox_->messages.begin(); it != inbox_->messages.end(); ++it) {
      if (textOf(*it, "method") != method || textOf(*it, "sessionId") != session) continue;
      const auto params = it->find("params");
      if (!match(params != it->end() ? *params : none)) continue;
      inbox_->messages.erase(it);
      return Error();
    }
    if (inbox_->closed) return Error::internal("browser gone");
    if (inbox_->cv.wait_until(lock, deadline) == std::cv_status::timeout) return Error::internal("timeout");
  }
}

void DevTools::forget(const std::string &session) {
  std::lock_guard lock(inbox_->mu);
  // Messages with an id are answers, and another thread's call() may still be waiting for one, so
  // only events are dropped.
  std::erase_if(inbox_->messages, [&](const json &m) {
    return !m.contains("id") && (session.empty() || textOf(m, "sessionId") == session);
  });
}

bool DevTools::gone() {
  std::lock_guard lock(inbox_->mu);
  return inbox_->closed;
}

std::string textOf(const json &message, const char *name) {
  if (!message.is_object()) return "";
  const auto it = message.find(name);
  return it != message.end() && it->is_string() ? it->get<std::string>() : "";
}
