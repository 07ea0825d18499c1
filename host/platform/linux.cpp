// The platform layer on Linux: XDG folders stand in for the Windows known folders, Edge, Chrome or
// Chromium found on PATH for Edge, and xdg-open for the shell's protocol handler.
#include "platform.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <mutex>
#include <pwd.h>
#include <set>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace platform {

namespace {

std::string systemError(int err) { return std::strerror(err); }

// A failed write in `folder`, in the user's words.
Error writeError(int err, const std::string &folder) {
  WriteFault fault = WriteFault::other;
  if (err == ENOSPC || err == EDQUOT)
    fault = WriteFault::noSpace;
  else if (err == EROFS)
    fault = WriteFault::readOnly;
  else if (err == EACCES || err == EPERM)
    fault = WriteFault::denied;
  return Error(writeFaultText(fault, folder));
}

std::string folderOf(const std::string &path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool isExecutable(const std::string &path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Finds a program by name on PATH.
std::string onPath(const std::string &name) {
  const std::string path = env("PATH");
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::string dir = path.substr(start, end - start);
    if (!dir.empty()) {
      const std::string candidate = dir + "/" + name;
      if (isExecutable(candidate)) return candidate;
    }
    start = end + 1;
  }
  return "";
}

// The value of XDG_DOCUMENTS_DIR in ~/.config/user-dirs.dirs, with $HOME expanded.
std::string xdgDocuments() {
  std::string config = env("XDG_CONFIG_HOME");
  if (config.empty() && !homeDir().empty()) config = homeDir() + "/.config";
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_DOCUMENTS_DIR=";
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) value = homeDir() + value.substr(5);
    if (!value.empty() && value.front() == '/') return value;
  }
  return "";
}

} // namespace

void init() {
  // A page that closes its connection mid-reply must not end the program.
  std::signal(SIGPIPE, SIG_IGN);
}

// One pool for every thread: what a worker freed is then given back with the rest (the C library
// gives back the free top of only the main pool), and the program's few threads seldom allocate at
// the same moment.
//
// A large request allocates several buffers of up to a few MiB. Left to its own rules the C library
// maps such a buffer afresh, or gives back the heap's free top as it goes, so the next request
// faults every page in again (about 16 us a page on a virtual machine: a third of a 1 MiB request).
// Here they come from the heap and stay there while requests follow each other; the server gives
// the memory back once they stop (releaseFreeMemory).
void limitMemoryPools() {
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, 8 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

void releaseFreeMemory() { malloc_trim(0); }

// Dropped only where the range lies in a read-only mapping of a file (as the executable's constant
// data is): a page read again then comes back from the file as it was. Dropping a page of any other
// memory would lose what it holds, so any other range is left alone.
void forgetPages(const void *data, size_t size) {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto at = reinterpret_cast<uintptr_t>(data);
  const uintptr_t begin = (at + page - 1) / page * page, end = (at + size) / page * page;
  if (end <= begin) return;
  FILE *maps = std::fopen("/proc/self/maps", "re");
  if (!maps) return;
  char line[512];
  while (std::fgets(line, sizeof line, maps)) {
    uintptr_t from = 0, to = 0, offset = 0, inode = 0;
    char perms[5] = {};
    unsigned major = 0, minor = 0;
    if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %4s %" SCNxPTR " %x:%x %" SCNuPTR, &from, &to, perms, &offset,
                    &major, &minor, &inode) != 7 ||
        begin < from || begin >= to)
      continue;
    if (end <= to && perms[0] == 'r' && perms[1] == '-' && inode != 0)
      madvise(reinterpret_cast<void *>(begin), end - begin, MADV_DONTNEED);
    break;
  }
  std::fclose(maps);
}

namespace {

// The message as a page of its own, for a browser's app window: a data address, every byte that is
// not a plain letter or digit percent-encoded.
std::string messagePage(const std::string &title, const std::string &text) {
  const auto escaped = [](const std::string &s) {
    std::string out;
    for (const char c : s) {
      if (c == '<')
        out += "&lt;";
      else if (c == '>')
        out += "&gt;";
      else if (c == '&')
        out += "&amp;";
      else
        out += c;
    }
    return out;
  };
  const std::string html = "<!doctype html><html lang=\"he\" dir=\"rtl\"><meta charset=\"utf-8\"><title>" +
                           escaped(title) +
                           "</title><body style=\"margin:0;padding:32px;font:20px/1.6 sans-serif;background:#0b1d49;"
                           "color:#f4f6fc\"><h1 style=\"margin:0 0 12px;font-size:28px;color:#f0c04f\">" +
                           escaped(title) + "</h1><p>" + escaped(text) + "</p></body></html>";
  std::string out = "data:text/html;charset=utf-8,";
  static const char *hex = "0123456789ABCDEF";
  for (const unsigned char c : html) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

} // namespace

// On a desktop the message goes into a window: a dialog of the desktop's own toolkit when one is
// installed (zenity, kdialog), else an app window of the browser that shows our pages, else a
// notification. Without a desktop it stays on standard error, where it always goes too.
void showMessage(const std::string &title, const std::string &text) {
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  if (env("DISPLAY").empty() && env("WAYLAND_DISPLAY").empty()) return;
  const auto run = [](const std::string &exe, const std::vector<std::string> &args) {
    return !exe.empty() && !startProcess(exe, args, true, true, nullptr);
  };
  if (run(onPath("zenity"), {"--error", "--title=" + title, "--text=" + text, "--no-markup"})) return;
  if (run(onPath("kdialog"), {"--title", title, "--error", text})) return;
  const std::string browser = browserPath();
  if (!browser.empty()) {
    std::vector<std::string> args = browserExtraArgs();
    args.push_back("--window-size=560,280");
    args.push_back("--app=" + messagePage(title, text));
    if (run(browser, args)) return;
  }
  (void)run(onPath("notify-send"), {"--urgency=critical", title, text});
}

bool randomBytes(unsigned char *buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = getrandom(buf + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += static_cast<size_t>(r);
  }
  return true;
}

std::string env(const char *name) {
  const char *v = std::getenv(name);
  return v ? v : "";
}

std::string tempDir() {
  const std::string t = env("TMPDIR");
  return t.empty() ? "/tmp" : t;
}

std::string homeDir() {
  std::string home = env("HOME");
  if (home.empty()) {
    if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  }
  return home;
}

std::string configDir() {
  const std::string xdg = env("XDG_CONFIG_HOME");
  if (!xdg.empty()) return xdg;
  const std::string home = homeDir();
  return home.empty() ? "" : home + "/.config";
}

std::string localDataDir() {
  const std::string xdg = env("XDG_DATA_HOME");
  if (!xdg.empty()) return xdg;
  const std::string home = homeDir();
  return home.empty() ? "" : home + "/.local/share";
}

std::string documentsDir() {
  const std::string docs = xdgDocuments();
  if (!docs.empty()) return docs;
  const std::string home = homeDir();
  return home.empty() ? "" : home + "/Documents";
}

std::string join(const std::string &a, const std::string &b) {
  if (a.empty()) return b;
  return a.back() == '/' ? a + b : a + "/" + b;
}

char separator() { return '/'; }

size_t nameLength(std::string_view name) { return name.size(); }

std::string parentDir(const std::string &path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string browserPath() {
  for (const char *name : {"microsoft-edge", "microsoft-edge-stable", "google-chrome", "google-chrome-stable",
                           "chromium", "chromium-browser"}) {
    std::string path = onPath(name);
    if (!path.empty()) return path;
  }
  return "";
}

std::vector<std::string> browserExtraArgs() {
  // Chromium refuses to start as root inside its sandbox.
  if (geteuid() == 0) return {"--no-sandbox"};
  return {};
}

void openPath(const std::string &target) {
  const std::string opener = onPath("xdg-open");
  if (opener.empty()) return;
  (void)startProcess(opener, {target}, true, true, nullptr);
}

namespace {
// Processes we started and have not reaped yet. Until it is reaped a process id cannot be given to
// another process, so a kill that finds its id here can only reach our own child.
std::mutex liveMu;
std::set<pid_t> live;
} // namespace

Error startProcess(const std::string &exe, const std::vector<std::string> &args, bool hidden, bool detached,
                   Process *out) {
  std::vector<std::string> all{exe};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (auto &a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // We print nothing ourselves, and the programs we start do not print on our behalf either.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (hidden || detached) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  // Nothing else of ours goes along: a copy of the listener or of a page's connection held by a
  // browser would keep that connection open after we close it, and the page's next request on it
  // would wait for ever.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  short flags = POSIX_SPAWN_SETSIGDEF;
  if (detached) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attr, flags);

  pid_t pid = 0;
  const int err = posix_spawn(&pid, exe.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (err != 0) return Error::internal(systemError(err));
  if (detached) {
    // Nobody waits for it: a thread reaps it when it ends, so it leaves no zombie behind.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  } else if (out) {
    std::lock_guard lock(liveMu);
    live.insert(pid);
    out->id = pid;
  }
  return Error();
}

void waitProcess(Process p) {
  const auto pid = static_cast<pid_t>(p.id);
  siginfo_t info{};
  // Wait for the end without reaping, then reap under the lock that kills take.
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  std::lock_guard lock(liveMu);
  live.erase(pid);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

void killProcess(Process p) {
  std::lock_guard lock(liveMu);
  if (live.count(static_cast<pid_t>(p.id))) kill(static_cast<pid_t>(p.id), SIGKILL);
}

namespace {
// A copy of fd numbered 10 or above, closed on exec: the child's descriptors 3 and 4 are then made
// from copies that can never be 3 or 4 themselves.
int highCopy(int fd) {
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  close(fd);
  return copy;
}
} // namespace

Error startWithPipe(const std::string &exe, const std::vector<std::string> &args, Process *out, Channel *channel) {
  // A browser that has gone must not take us with it when we write to its pipe.
  std::signal(SIGPIPE, SIG_IGN);
  int toChild[2], fromChild[2];
  if (pipe2(toChild, O_CLOEXEC) != 0) return Error::internal(systemError(errno));
  if (pipe2(fromChild, O_CLOEXEC) != 0) {
    const int err = errno;
    close(toChild[0]);
    close(toChild[1]);
    return Error::internal(systemError(err));
  }
  int ends[4] = {highCopy(toChild[0]), highCopy(toChild[1]), highCopy(fromChild[0]), highCopy(fromChild[1])};
  const auto closeAll = [&] {
    for (int fd : ends)
      if (fd >= 0) close(fd);
  };
  for (int fd : ends)
    if (fd < 0) {
      const int err = errno;
      closeAll();
      return Error::internal(systemError(err));
    }

  std::vector<std::string> all{exe};
  all.insert(all.end(), args.begin(), args.end());
  all.push_back("--remote-debugging-pipe");
  std::vector<char *> argv;
  for (auto &a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The browser reads our commands from 3 and writes its messages to 4; the copies lose
  // close-on-exec, everything else of ours stays behind.
  posix_spawn_file_actions_adddup2(&actions, ends[0], 3);
  posix_spawn_file_actions_adddup2(&actions, ends[3], 4);
  posix_spawn_file_actions_addclosefrom_np(&actions, 5); // see startProcess
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  const int err = posix_spawn(&pid, exe.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(ends[0]);
  close(ends[3]);
  if (err != 0) {
    close(ends[1]);
    close(ends[2]);
    return Error::internal(systemError(err));
  }
  {
    std::lock_guard lock(liveMu);
    live.insert(pid);
  }
  out->id = pid;
  channel->toChild = ends[1];
  channel->fromChild = ends[2];
  return Error();
}

size_t readChannel(int64_t end, char *buf, size_t n) {
  for (;;) {
    const ssize_t r = read(static_cast<int>(end), buf, n);
    if (r >= 0) return static_cast<size_t>(r);
    if (errno != EINTR) return 0;
  }
}

bool writeChannel(int64_t end, const char *data, size_t n) {
  while (n > 0) {
    const ssize_t w = write(static_cast<int>(end), data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

void closeChannel(int64_t end) {
  if (end >= 0) close(static_cast<int>(end));
}

void configureListener(uintptr_t socket) {
  // SO_REUSEADDR alone lets us bind again right after a restart, while a running copy still keeps
  // the port to itself (SO_REUSEPORT, which would let two copies share it, is left off).
  const int yes = 1;
  setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

LocalTime localNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min};
}

namespace {

// Writes data to a fresh temporary file in the folder of `path` and flushes it to disk.
Error writeTemp(const std::string &path, const std::vector<std::string_view> &pieces, int mode, std::string &temp) {
  const std::string dir = folderOf(path);
  std::string pattern = dir + "/.riddlehall-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return writeError(errno, dir);
  fchmod(fd, static_cast<mode_t>(mode));
  const auto fail = [&](int err) {
    close(fd);
    unlink(pattern.c_str());
    return writeError(err, dir);
  };
  for (const std::string_view piece : pieces) {
    size_t done = 0;
    while (done < piece.size()) {
      const ssize_t w = write(fd, piece.data() + done, piece.size() - done);
      if (w < 0) {
        if (errno == EINTR) continue;
        return fail(errno);
      }
      done += static_cast<size_t>(w);
    }
  }
  if (fsync(fd) != 0) return fail(errno);
  if (close(fd) != 0) {
    const int err = errno;
    unlink(pattern.c_str());
    return writeError(err, dir);
  }
  temp = pattern;
  return Error();
}

// Flushes a folder's entries (a name just made or replaced in it) to disk. The new name is in place
// whatever this says, so it reports nothing (some file systems cannot flush a folder at all).
Error syncFolder(const std::string &dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    (void)fsync(fd);
    close(fd);
  }
  return Error();
}

Error writeTemp(const std::string &path, const std::string &data, int mode, std::string &temp) {
  return writeTemp(path, std::vector<std::string_view>{data}, mode, temp);
}

} // namespace

Error createExclusive(const std::string &path, const std::string &data, int mode) {
  std::string temp;
  if (Error e = writeTemp(path, data, mode, temp)) return e;
  // A hard link appears atomically and never replaces an existing name.
  if (link(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    unlink(temp.c_str());
    return writeError(err, folderOf(path));
  }
  unlink(temp.c_str());
  return syncFolder(folderOf(path));
}

Error replaceFile(const std::string &path, const std::string &data, int mode) {
  return replaceFile(path, std::vector<std::string_view>{data}, mode);
}

Error replaceFile(const std::string &path, const std::vector<std::string_view> &pieces, int mode) {
  std::string temp;
  if (Error e = writeTemp(path, pieces, mode, temp)) return e;
  if (rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    unlink(temp.c_str());
    return writeError(err, folderOf(path));
  }
  // Until the folder is flushed, a power cut may bring back the old file under the name.
  return syncFolder(folderOf(path));
}

Error makeDirs(const std::string &path) {
  if (path.empty()) return writeError(ENOENT, path);
  std::string partial;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    if (partial.empty()) continue;
    if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return writeError(errno, folderOf(partial));
  }
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return writeError(errno, folderOf(path));
  if (!S_ISDIR(st.st_mode)) return writeError(ENOTDIR, folderOf(path));
  return Error();
}

Error probeWrite(const std::string &folder) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Error();
  std::string temp;
  if (Error e = writeTemp(platform::join(folder, "probe"), std::vector<std::string_view>{}, 0600, temp)) return e;
  unlink(temp.c_str());
  return Error();
}

int pathState(const std::string &path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) return 1;
  return errno == ENOENT ? 0 : -1;
}

int64_t fileSize(const std::string &path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}

void removeFile(const std::string &path) { unlink(path.c_str()); }

bool readFile(const std::string &path, std::string &data) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  data.clear();
  // A regular file is read straight into a string of its size (a large settings file is read at
  // every start); anything else, or a file that grows meanwhile, in pieces to its end.
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) data.reserve(static_cast<size_t>(st.st_size) + 1);
  bool ok = true;
  for (;;) {
    if (data.size() == data.capacity()) data.reserve(std::max<size_t>(65536, data.capacity() * 2));
    const size_t at = data.size();
    data.resize(data.capacity());
    const ssize_t got = read(fd, data.data() + at, data.size() - at);
    if (got < 0 && errno == EINTR) {
      data.resize(at);
      continue;
    }
    data.resize(at + static_cast<size_t>(std::max<ssize_t>(got, 0)));
    if (got <= 0) {
      ok = got == 0;
      break;
    }
  }
  close(fd);
  return ok;
}

Error moveNoReplace(const std::string &from, const std::string &to) {
  if (link(from.c_str(), to.c_str()) != 0) return writeError(errno, folderOf(to));
  unlink(from.c_str());
  return syncFolder(folderOf(to));
}

} // namespace platform
