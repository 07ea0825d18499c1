// The platform layer on Linux: a started program holds none of our descriptors, and a message for
// the user goes into a window on a desktop.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "assets.h"
#include "platform/platform.h"
#include "support.h"

namespace {

// A descriptor of ours without close-on-exec (as a socket the server accepted may be) must not
// reach the child: a browser holding a copy of a page's connection kept it open after we closed
// it, and the page's next request on it was never answered.
TEST(StartProcess, TheChildGetsOnlyItsStandardDescriptors) {
  // Without close-on-exec on purpose, and at a number no shell or listing would pick itself.
  const int opened = ::open("/dev/null", O_RDONLY);
  const int stray = ::fcntl(opened, F_DUPFD, 60);
  ::close(opened);
  ASSERT_GE(stray, 60);
  const std::string out = (std::filesystem::temp_directory_path() / "riddlehall-fds.txt").string();
  std::filesystem::remove(out);
  platform::Process p;
  ASSERT_FALSE(platform::startProcess("/bin/sh", {"-c", "ls /proc/$$/fd > " + out}, true, false, &p));
  platform::waitProcess(p);
  ::close(stray);
  std::ifstream in(out);
  std::vector<int> seen;
  for (int fd; in >> fd;) seen.push_back(fd);
  ASSERT_GE(seen.size(), 3u) << "the listing was written";
  for (int fd : seen) EXPECT_LT(fd, 60) << "descriptor " << fd << " came from us";
  std::filesystem::remove(out);
}

// Stand-ins for the desktop's programs, on a PATH of their own: each writes its name and its
// arguments, one a line, into a log. The message goes to the first of zenity, kdialog, the browser
// (an app window on a page that holds the message) and notify-send that is there, and to none
// without a desktop.
TEST(ShowMessage, GoesIntoAWindowOfTheFirstDesktopProgramThere) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("riddlehall-message-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path log = dir / "log";
  const auto stand = [&](const std::string &name) {
    const fs::path exe = dir / name;
    std::ofstream(exe) << "#!/bin/sh\n{ echo " << name << "; for a in \"$@\"; do echo \"$a\"; done; } > "
                       << log.string() << ".part && /bin/mv " << log.string() << ".part " << log.string() << "\n";
    fs::permissions(exe, fs::perms::owner_all);
  };
  const auto shown = [&]() {
    for (int i = 0; i < 200 && !fs::exists(log); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    fs::remove(log);
    return lines;
  };
  hosttest::EnvVar path("PATH", dir.string());
  hosttest::EnvVar display("DISPLAY", ":9");
  hosttest::EnvVar wayland("WAYLAND_DISPLAY", "");
  const std::string title = "Riddlehall", text = "הפורט 47823 תפוס <בתוכנה אחרת> & לא נפתח";

  for (const char *name : {"notify-send", "chromium", "kdialog", "zenity"}) stand(name);
  EXPECT_FALSE(fs::exists(log));
  platform::showMessage(title, text);
  EXPECT_EQ(shown(),
            (std::vector<std::string>{"zenity", "--error", "--title=" + title, "--text=" + text, "--no-markup"}));
  fs::remove(dir / "zenity");
  platform::showMessage(title, text);
  EXPECT_EQ(shown(), (std::vector<std::string>{"kdialog", "--title", title, "--error", text}));
  fs::remove(dir / "kdialog");
  platform::showMessage(title, text);
  const auto browser = shown();
  ASSERT_FALSE(browser.empty());
  EXPECT_EQ(browser[0], "chromium");
  const std::string app = browser.back();
  ASSERT_EQ(app.rfind("--app=data:text/html;charset=utf-8,", 0), 0u) << app;
  // the page holds the message, its markup characters escaped, every byte but letters and digits encoded
  const auto decoded = [](const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '%' && i + 2 < s.size()) {
        out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        out += s[i];
      }
    }
    return out;
  };
  EXPECT_EQ(app.find_first_of(" <>&\"'#"), std::string::npos);
  const std::string page = decoded(app);
  EXPECT_NE(page.find("dir=\"rtl\""), std::string::npos);
  EXPECT_NE(page.find("<p>הפורט 47823 תפוס &lt;בתוכנה אחרת&gt; &amp; לא נפתח</p>"), std::string::npos) << page;
  fs::remove(dir / "chromium");
  platform::showMessage(title, text);
  EXPECT_EQ(shown(), (std::vector<std::string>{"notify-send", "--urgency=critical", title, text}));

  // no desktop: standard error only
  hosttest::EnvVar none("DISPLAY", "");
  platform::showMessage(title, text);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(log));
  fs::remove_all(dir);
}

} // namespace

// Built-in files are let go once copied; what is read of them afterwards, and any memory that is
// not a file's constant data (which dropping would wipe), must still hold what it held.
TEST(ForgetPages, WhatIsReadAfterwardsIsWhatWasThere) {
  const std::string_view file = assets::artJs;
  const std::string copy(file);
  std::vector<char> heap(256 * 1024);
  for (size_t i = 0; i < heap.size(); ++i) heap[i] = static_cast<char>(i * 7 + 1);
  const std::vector<char> heapCopy = heap;
  static char writable[64 * 1024];
  std::fill(std::begin(writable), std::end(writable), 'w');
  const struct {
    const char *what;
    const void *data;
    size_t size;
  } cases[] = {
      {"a built-in file", file.data(), file.size()},
      {"the heap", heap.data(), heap.size()},
      {"writable static data", writable, sizeof writable},
      {"less than a page", file.data() + 1, 100},
  };
  for (const auto &c : cases) platform::forgetPages(c.data, c.size);
  EXPECT_EQ(std::string(file), copy);
  EXPECT_EQ(heap, heapCopy);
  EXPECT_EQ(std::count(std::begin(writable), std::end(writable), 'w'), static_cast<long>(sizeof writable));
}
