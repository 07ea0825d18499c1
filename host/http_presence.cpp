// The /api/live route, the presence count and the idle limits.
#include "http_presence.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "routes.h"

namespace {

// A whole number of seconds from the environment, within [1, most]; `most` when unset or unusable.
std::chrono::seconds secondsFromEnv(const char *name, int most) {
  const std::string text = platform::env(name);
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::chrono::seconds(most);
  return std::chrono::seconds(std::clamp(std::atoi(text.c_str()), 1, most));
}

} // namespace

Clock::duration idleLimit() {
  static const Clock::duration limit = secondsFromEnv("RIDDLEHALL_IDLE_SECONDS", 45);
  return limit;
}

Clock::duration presencePeriod() {
  static const Clock::duration period = secondsFromEnv("RIDDLEHALL_LIVE_SECONDS", 10);
  return period;
}

Clock::duration watchdogPeriod() {
  return std::clamp<Clock::duration>(idleLimit() / 9, std::chrono::milliseconds(100), std::chrono::seconds(5));
}

void presenceOpened(App &app) {
  std::lock_guard lock(app.mu);
  ++app.live;
  app.ping = Clock::now();
}

void presenceClosed(App &app) {
  std::lock_guard lock(app.mu);
  --app.live;
  app.ping = Clock::now();
}

void requestTaken(App &app) {
  std::lock_guard lock(app.mu);
  ++app.working;
}

void requestAnswered(App &app) {
  std::lock_guard lock(app.mu);
  --app.working;
  app.ping = Clock::now();
}

bool pagesSilent(App &app, Clock::time_point now) {
  std::lock_guard lock(app.mu);
  return app.live == 0 && app.working == 0 && now - app.ping > idleLimit();
}

// The guard has passed (and refreshed ping); the server holds the stream open from here.
Error apiLive(App &, const Request &, Response &res) {
  res.status = 200;
  res.contentType = "text/plain; charset=utf-8";
  res.headers = {{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}};
  res.presence = true;
  return Error();
}
