// The program's folders, the app window and the system's default handler.
#include "folders.h"

#include <vector>

#include "platform/platform.h"

std::string dataDir() {
  std::string base = platform::localDataDir();
  // With no local data folder, the profiles go under the temporary one.
  if (base.empty()) base = platform::tempDir();
  return platform::join(base, "Riddlehall");
}

std::string outputDir() {
  std::string docs = platform::documentsDir();
  if (docs.empty()) docs = platform::join(platform::homeDir(), "Documents");
  return platform::join(docs, "חדרי בריחה");
}

std::string edgePath() { return platform::browserPath(); }

void openApp(const std::string &address) {
  const std::string browser = edgePath();
  if (!browser.empty()) {
    // The separate profile folder keeps this window apart from the user's own browser session,
    // which could otherwise take over the launch.
    std::vector<std::string> args{"--app=" + address,
                                  "--user-data-dir=" + platform::join(dataDir(), "window"),
                                  "--no-first-run",
                                  "--no-default-browser-check",
                                  "--disable-features=Translate",
                                  "--window-size=1280,860"};
    for (auto &extra : platform::browserExtraArgs()) args.push_back(extra);
    if (!platform::startProcess(browser, args, false, true, nullptr)) return;
  }
  // Reached when no browser was found or it failed to start; startProcess returns a true value on
  // failure.
  openPath(address);
}

// The platform:: prefix is needed: without it this function would call itself.
void openPath(const std::string &target) { platform::openPath(target); }
