// The start-up sequence: one copy per machine, the token, the settings, the window, the idle
// watchdog, and serving (http_server.cpp) until the process ends.
#include <cstdlib>
#include <memory>
#include <thread>

#include "app.h"
#include "assets.h"
#include "folders.h"
#include "http_presence.h"
#include "http_server.h"
#include "pdf_browser.h"
#include "platform/platform.h"
#include "routes.h"
#include "startup.h"

namespace {

constexpr auto kWindowDelay = std::chrono::milliseconds(150);

std::string portTaken() {
  return std::string("אי אפשר להפעיל את ") + kProductName + ": תוכנה אחרת במחשב כבר משתמשת בכתובת " +
         withPort(kListenHost) + " שהיא צריכה. סגרו את התוכנה האחרת (או הפעילו את המחשב מחדש) ונסו שוב.";
}

// The editor's page, which the window opens.
std::string startAddress() { return serverAddress() + "/"; }

// Ends the process once no page has shown a sign of life for longer than the idle limit.
void watchdog(App &app) {
  for (;;) {
    std::this_thread::sleep_for(watchdogPeriod());
    if (pagesSilent(app, Clock::now())) {
      stopKeptBrowser(); // the printing browser ends with us, not a while after
      std::_Exit(0);
    }
  }
}

} // namespace

int runProgram() {
  platform::limitMemoryPools();
  platform::init();

  // 1. One copy per machine: when the port is taken by a running copy, show it and leave. The
  // user's window goes only to a copy of this program; any other listener there is named as the
  // reason we cannot start.
  HttpServerPtr server = bindServer(kListenHost, kPort);
  if (!server) {
    if (!copyListens(kListenHost, kPort)) {
      platform::showMessage(kProductName, portTaken());
      return 1;
    }
    openApp(startAddress());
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
    openApp(startAddress());
  }).detach();
  std::thread(watchdog, std::ref(*app)).detach();

  // 7. The pages, filled once.
  fillPages(*app);
  platform::releaseFreeMemory(); // what reading the settings freed
  // The built-in pages, scripts and pictures the filled pages were made of are not read again (the
  // picture the Word file carries and the kit's texts are, and stay).
  for (const std::string_view file : {assets::editorPage, assets::printPage, assets::gamePage, assets::engineJs,
                                      assets::drawJs, assets::aliveJs, assets::artJs, assets::kitCss, assets::logoWebp})
    platform::forgetPages(file.data(), file.size());

  // 8. Serve until the process ends.
  serve(*server, *app);
  return 0;
}
