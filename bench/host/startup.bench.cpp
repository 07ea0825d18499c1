// How long the program takes from its start to the first byte of the editor page: one repetition
// is one start of the real executable (fresh home folder, no browser on PATH), a connection to
// 127.0.0.1:47823 retried every 100 µs until the listener takes it, "GET /", and the first byte of
// the reply. The listener is bound before the pages are filled, so an early connection waits in its
// queue and the figure includes all of start-up. The program is then killed.
//
// The port is fixed: run it under the port lock, as bench/run.sh does:
//   flock -x /tmp/riddlehall-port.lock build-bench/bench/bench_host_startup --benchmark_repetitions=30
// RIDDLEHALL_EXE names the program (default: riddlehall in the build folder above this program);
// BENCH_SETTINGS_FILE a settings file it starts with, or BENCH_SETTINGS_DIR a whole settings folder
// (the index, the room files, the draft's file), the same at every start; BENCH_DATA_DIR a data
// folder it starts with (the picture store under pictures/, say).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint16_t kPort = 47823;

std::string program() {
  if (const char *exe = std::getenv("RIDDLEHALL_EXE"); exe && *exe) return exe;
  return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "riddlehall").string();
}

// A connected socket to the program's port, or -1 when nothing listens there (yet).
int connectOnce() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(kPort);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

bool portFree() {
  const int fd = connectOnce();
  if (fd < 0) return true;
  close(fd);
  return false;
}

struct Home {
  fs::path dir;
  Home() {
    std::string tmpl = (fs::temp_directory_path() / "riddlehall-bench-XXXXXX").string();
    dir = mkdtemp(tmpl.data());
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / ".config");
    fs::create_directories(dir / ".local" / "share");
  }
  // Starts with this settings file (BENCH_SETTINGS_FILE) or folder (BENCH_SETTINGS_DIR: a full
  // library, say) instead of none.
  void settings(const char *file) const {
    fs::create_directories(dir / ".config" / "Riddlehall");
    fs::copy_file(file, dir / ".config" / "Riddlehall" / "settings.json", fs::copy_options::overwrite_existing);
  }
  void settingsFolder(const char *folder) const {
    fs::create_directories(dir / ".config" / "Riddlehall");
    fs::copy(folder, dir / ".config" / "Riddlehall",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  void dataFolder(const char *folder) const {
    fs::create_directories(dir / ".local" / "share" / "Riddlehall");
    fs::copy(folder, dir / ".local" / "share" / "Riddlehall",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  ~Home() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::vector<std::string> env() const {
    return {"HOME=" + dir.string(),
            "XDG_CONFIG_HOME=" + (dir / ".config").string(),
            "XDG_DATA_HOME=" + (dir / ".local" / "share").string(),
            "PATH=" + (dir / "bin").string(),
            "TMPDIR=" + fs::temp_directory_path().string(),
            "LANG=C.UTF-8"};
  }
};

// Starts the program; returns its pid, or -1.
pid_t start(const std::string &exe, const std::vector<std::string> &env) {
  std::vector<char *> envp;
  std::vector<std::string> store = env;
  for (auto &e : store) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string arg0 = exe;
  char *argv[] = {arg0.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

void stop(pid_t pid) {
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
}

void BM_startToFirstByte(benchmark::State &state) {
  const std::string exe = program();
  if (!fs::exists(exe)) {
    state.SkipWithError(("no program at " + exe).c_str());
    return;
  }
  Home home;
  const char *settings = std::getenv("BENCH_SETTINGS_FILE");
  if (settings && *settings) home.settings(settings);
  const char *folder = std::getenv("BENCH_SETTINGS_DIR");
  if (folder && *folder) home.settingsFolder(folder);
  const char *data = std::getenv("BENCH_DATA_DIR");
  if (data && *data) home.dataFolder(data);
  const auto env = home.env();
  const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:47823\r\nConnection: close\r\n\r\n";
  for (auto _ : state) {
    for (int i = 0; i < 200 && !portFree(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!portFree()) {
      state.SkipWithError("port 47823 is taken: hold /tmp/riddlehall-port.lock");
      break;
    }
    const auto t0 = Clock::now();
    const pid_t pid = start(exe, env);
    if (pid < 0) {
      state.SkipWithError("the program did not start");
      break;
    }
    int fd = -1;
    const auto deadline = t0 + std::chrono::seconds(5);
    while ((fd = connectOnce()) < 0 && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    char byte = 0;
    bool ok = fd >= 0 &&
              send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()) &&
              recv(fd, &byte, 1, 0) == 1;
    const auto t1 = Clock::now();
    // The rest of the page must be the editor's (so another program on the port cannot pass).
    std::string head(1, byte);
    char buf[4096];
    ssize_t got;
    while (ok && head.size() < 65536 && (got = recv(fd, buf, sizeof buf, 0)) > 0) head.append(buf, got);
    if (fd >= 0) close(fd);
    int status = 0;
    const bool alive = waitpid(pid, &status, WNOHANG) == 0;
    stop(pid);
    if (!ok || !alive || head.rfind("HTTP/1.1 200", 0) != 0 || head.find("Riddlehall") == std::string::npos) {
      state.SkipWithError("no editor page from the program");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
}
BENCHMARK(BM_startToFirstByte)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
