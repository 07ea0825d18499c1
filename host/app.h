// The one shared state record of the host, through which every route meets.
#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "settings.h"

inline constexpr int kPort = 47823;
inline constexpr const char *kListenHost = "127.0.0.1";
inline constexpr const char *kStartAddress = "http://127.0.0.1:47823/";
inline constexpr const char *kProductName = "Riddlehall";
inline constexpr const char *kVersion = "1.0.0";
inline constexpr const char *kMakerAddress = "https://orvalim.com";

using Clock = std::chrono::steady_clock;

struct Pages {
  std::string editor, print, game; // filled once at start-up
};

struct App {
  std::string token; // written once before any other task starts; read without the lock

  std::mutex mu; // guards the six fields below
  Settings settings;
  std::string kit;  // the latest kit with its print options, for /print
  uint64_t kitVersion = 0; // changes whenever kit does
  std::string game; // the latest game record, for /play
  Clock::time_point ping;
  int live = 0; // open /api/live streams: while one is open, a page is there even if its script is frozen

  Pages pages; // filled before serving starts; read without the lock

  // Settings writes happen outside mu; this keeps an older copy from landing after a newer one.
  std::mutex fileMu;
  uint64_t settingsChange = 0; // under mu: counts changes
  uint64_t settingsWritten = 0; // under fileMu: the change last written

  int pdfLimitSeconds = 60; // how long a PDF may take to print
};

// 48 lowercase hex digits from 24 random bytes.
std::string newToken();

// Changes the settings under the lock and writes a copy of them; the change stays in memory even
// when the write fails. Returns the write's error.
template <class F> Error changeSettings(App &app, F &&change);

// Writes the copy made for change number `change` unless a newer one was written already.
Error writeSettingsCopy(App &app, const Settings &copy, uint64_t change);

template <class F> Error changeSettings(App &app, F &&change) {
  Settings copy;
  uint64_t number;
  {
    std::lock_guard lock(app.mu);
    if (Error e = change(app.settings)) return e;
    copy = app.settings;
    number = ++app.settingsChange;
  }
  return writeSettingsCopy(app, copy, number);
}
