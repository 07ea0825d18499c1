// The one shared state record of the host, through which every route meets.
#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "product.h"
#include "settings.h"

using Clock = std::chrono::steady_clock;

struct Pages {
  std::string editor, print, game; // filled once at start-up
};

struct App {
  std::string token; // written once before any other task starts; read without the lock

  std::mutex mu; // guards the six fields below
  Settings settings;
  std::string kit;         // the latest kit with its print options, for /print
  uint64_t kitVersion = 0; // changes whenever kit does
  std::string game;        // the latest game record, for /play
  Clock::time_point ping;
  int live = 0; // open /api/live streams: while one is open, a page is there even if its script is frozen

  Pages pages; // filled before serving starts; read without the lock

  // Held for the whole of a settings change, its write included: changes take turns, and what mu
  // guards is only ever replaced by a copy that is on disk.
  std::mutex fileMu;

  int working = 0; // under mu: requests taken and not answered yet; the program does not end meanwhile

  int pdfLimitSeconds = 60; // how long a PDF may take to print
};

// 48 lowercase hex digits from 24 random bytes.
std::string newToken();

// Makes a change to a copy of the settings and writes it; only once the file holds it does the
// copy become the settings. A change that fails, or whose write fails, leaves them as they were.
// A write's error reads `subject` + " כי " + the reason and what to do about it.
template <class F> Error changeSettings(App &app, const char *subject, F &&change) {
  std::lock_guard turn(app.fileMu);
  Settings before;
  {
    std::lock_guard lock(app.mu);
    before = app.settings;
  }
  Settings copy = before;
  if (Error e = change(copy)) return e;
  // Only what the change changed is written (the files hold `before`: every change takes this turn).
  if (Error e = saveSettings(copy, &before)) return Error(std::string(subject) + " כי " + e.message() + ".");
  std::lock_guard lock(app.mu);
  copy.notice = std::move(app.settings.notice);
  app.settings = std::move(copy);
  return Error();
}
