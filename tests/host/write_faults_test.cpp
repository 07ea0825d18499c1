// The settings routes and the output files on a full disk, a read-only drive and a folder we may not
// write in, made for real: a small tmpfs or a read-only bind mount in a mount namespace of the
// test's own (as root), or the folder handed to an unprivileged user. Each case runs in a child
// process, which reports what it saw as lines of text.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <sstream>

#include "files.h"
#include "platform/platform.h"
#include "settings.h"
#include "support.h"

using namespace hosttest;

namespace {

enum class Fault { full, readOnly, denied };

constexpr uid_t kNobody = 65534;

// Runs `body` in a child process and returns what it wrote, or "skipped: ..." when the fault
// cannot be made here.
std::string inChild(const std::function<std::string()> &body) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return "skipped: no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeEnds[0]);
    const std::string out = body();
    (void)!write(pipeEnds[1], out.data(), out.size());
    _exit(0);
  }
  close(pipeEnds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(pipeEnds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return out;
}

// In the child: makes `folder` fail its writes the given way. "" when done.
std::string makeFault(Fault fault, const fs::path &folder, const fs::path &home) {
  if (fault == Fault::denied) {
    // Everything of the home becomes nobody's, the folder read-only for it, and the child nobody.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(home, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      (void)!lchown(it->path().c_str(), kNobody, kNobody);
    (void)!chown(home.c_str(), kNobody, kNobody);
    chmod(folder.c_str(), 0555);
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) return "skipped: cannot become nobody";
    return "";
  }
  if (unshare(CLONE_NEWNS) != 0) return "skipped: no mount namespace";
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return "skipped: cannot make mounts private";
  if (fault == Fault::readOnly) {
    if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
      return "skipped: no read-only bind mount";
    return "";
  }
  // A small tmpfs with what the folder held (its subfolders too), then filled to its last byte.
  std::map<fs::path, std::string> held;
  for (const auto &e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) held[fs::relative(e.path(), folder)] = readFile(e.path());
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") != 0) return "skipped: no tmpfs";
  for (const auto &[name, bytes] : held) {
    fs::create_directories((folder / name).parent_path());
    writeFile(folder / name, bytes);
  }
  const int fd = open((folder / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
  const std::string block(4096, 'x');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  close(fd);
  return "";
}

const char *faultName(Fault f) { return f == Fault::full ? "full" : f == Fault::readOnly ? "read-only" : "denied"; }

bool canMakeFaults() { return geteuid() == 0; }

std::string why(Fault fault, const fs::path &folder) {
  const platform::WriteFault kinds[] = {platform::WriteFault::noSpace, platform::WriteFault::readOnly,
                                        platform::WriteFault::denied};
  return " כי " + platform::writeFaultText(kinds[static_cast<int>(fault)], folder.string()) + ".";
}

TEST(WriteFaults, TheSettingsStayAsTheFileHoldsThemAndEachFailureSaysWhy) {
  if (!canMakeFaults()) GTEST_SKIP() << "needs root for mounts and for handing the folder to another user";
  for (const Fault fault : {Fault::full, Fault::readOnly, Fault::denied}) {
    Home home;
    const fs::path folder = home.settingsFile().parent_path();
    std::string kept;
    {
      auto app = makeApp(false);
      const Response saved = post(*app, "/api/rooms/save", R"({"name":"נשמר","room":{"title":"t"}})");
      ASSERT_EQ(saved.status, 200);
      kept = parsed(saved).at("id").get<std::string>();
      ASSERT_EQ(post(*app, "/api/draft", R"({"id":"before"})").status, 200);
    }
    const std::string before = readFile(home.settingsFile());
    const std::string seen = inChild([&] {
      if (std::string e = makeFault(fault, folder, home.root()); !e.empty()) return e;
      std::ostringstream out;
      auto app = makeApp(false);
      app->settings = loadSettings();
      out << "notice " << app->settings.notice << "\n";
      const std::pair<const char *, std::string> calls[] = {
          {"/api/accept", "{}"},
          {"/api/draft", R"({"id":"after"})"},
          {"/api/rooms/save", R"({"name":"חדש","room":{"title":"t"}})"},
          {"/api/rooms/save", R"({"id":")" + kept + R"(","name":"שם אחר","room":{"title":"t"}})"},
          {"/api/rooms/delete", R"({"id":")" + kept + "\"}"},
      };
      for (const auto &[path, body] : calls) {
        const Response res = post(*app, path, body);
        out << res.status << " " << res.body;
        const json s = parsed(post(*app, "/api/state"));
        out << "state " << s.at("draft").dump() << " " << s.at("rooms").size() << " "
            << (s.at("rooms").empty() ? "" : s.at("rooms")[0].at("name").get<std::string>()) << "\n";
      }
      if (fault == Fault::full) {
        // Room again: the autosave that failed goes through now.
        fs::remove(folder / "filler");
        const Response res = post(*app, "/api/draft", R"({"id":"again"})");
        out << "again " << res.status << "\n";
      }
      // No write left a piece of itself behind.
      for (const auto &e : fs::recursive_directory_iterator(folder))
        if (e.path().filename().string().rfind(".riddlehall-", 0) == 0) out << "left " << e.path().filename() << "\n";
      return out.str();
    });
    if (seen.rfind("skipped", 0) == 0) GTEST_SKIP() << seen;
    const std::string reason = why(fault, folder);
    std::string expected;
    // Only a read-only drive or folder shows at start; a full disk still takes an empty file.
    expected += "notice " + (fault == Fault::full ? std::string() : "שום שינוי לא יישמר" + reason) + "\n";
    // A room goes into its own file in the rooms folder first (which, on a drive that takes no writes,
    // is the folder named); behind the user's folder that we may not write in, it is the index that fails.
    const std::string roomReason = fault == Fault::readOnly ? why(fault, folder / "rooms") : reason;
    for (const auto &[subject, because] :
         std::vector<std::pair<std::string, std::string>>{{"אישור התנאים לא נשמר", reason},
                                                          {"השינויים האחרונים לא נשמרו", reason},
                                                          {"החדר לא נשמר", roomReason},
                                                          {"החדר לא נשמר", roomReason},
                                                          {"החדר לא נמחק", reason}})
      expected += "400 " + subject + because + "\nstate {\"id\":\"before\"} 1 נשמר\n";
    if (fault == Fault::full) expected += "again 200\n";
    EXPECT_EQ(seen, expected) << faultName(fault);
    if (fault != Fault::full) {
      EXPECT_EQ(readFile(home.settingsFile()), before) << faultName(fault);
    }
  }
}

TEST(WriteFaults, OutputFilesSayWhyTheyWereNotWritten) {
  if (!canMakeFaults()) GTEST_SKIP() << "needs root for mounts and for handing the folder to another user";
  for (const Fault fault : {Fault::full, Fault::readOnly, Fault::denied}) {
    Home home;
    fs::create_directories(home.output());
    const std::string seen = inChild([&] {
      if (std::string e = makeFault(fault, home.output(), home.root()); !e.empty()) return e;
      auto app = makeApp(true);
      std::ostringstream out;
      const Response file = post(*app, "/api/roomfile", R"({"title":"חדר","room":{"title":"חדר"}})");
      out << file.status << " " << file.body;
      const Response game = post(*app, "/api/export", kitRequest(kit()));
      out << game.status << " " << game.body;
      return out.str();
    });
    if (seen.rfind("skipped", 0) == 0) GTEST_SKIP() << seen;
    const std::string line = "400 לא הצלחנו לשמור את הקובץ" + why(fault, home.output()) + "\n";
    EXPECT_EQ(seen, line + line) << faultName(fault);
  }
}

TEST(WriteFaults, ASettingsFileWeMayNotReadIsSaidToBeUnreadableNotDamaged) {
  Home home;
  const std::string text = R"({"accepted":true,"rooms":[]})";
  writeFile(home.settingsFile(), text);
  const std::string seen = inChild([&] {
    if (geteuid() == 0) {
      for (const fs::path &p :
           {home.root(), home.root() / "config", home.settingsFile().parent_path(), home.settingsFile()})
        (void)!chown(p.c_str(), kNobody, kNobody);
      if (setgid(kNobody) != 0 || setuid(kNobody) != 0) return std::string("skipped: cannot become nobody");
    }
    chmod(home.settingsFile().c_str(), 0);
    return loadSettings().notice;
  });
  if (seen.rfind("skipped", 0) == 0) GTEST_SKIP() << seen;
  EXPECT_EQ(seen.rfind("אין לנו הרשאה לקרוא את קובץ ההגדרות, ולכן שמרנו אותו כפי שהיה בשם ", 0), 0u) << seen;
  EXPECT_EQ(seen.find("נפגע"), std::string::npos) << seen;
  bool kept = false;
  for (const auto &e : fs::directory_iterator(home.settingsFile().parent_path())) {
    fs::permissions(e.path(), fs::perms::owner_read, fs::perm_options::add);
    kept = kept || (e.path().filename().string().rfind("settings.damaged-", 0) == 0 && readFile(e.path()) == text);
  }
  EXPECT_TRUE(kept) << "moved aside as it was";
}

} // namespace
