// Shared fixtures of the host tests: a private home for every test (settings, Documents, data and
// an empty PATH, so no browser and no opener can ever start), an App as the program builds it, and
// requests answered by dispatch() without a socket.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app.h"
#include "http.h"
#include "json_util.h"
#include "routes.h"

namespace fs = std::filesystem;

namespace hosttest {

inline std::string readFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeFile(const fs::path &path, const std::string &data) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

// Sets an environment variable for the life of the object and puts the old value back after.
class EnvVar {
public:
  EnvVar(const char *name, const std::string &value) : name_(name) {
    if (const char *old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~EnvVar() {
    if (old_) setenv(name_.c_str(), old_->c_str(), 1);
    else unsetenv(name_.c_str());
  }
  EnvVar(const EnvVar &) = delete;
  EnvVar &operator=(const EnvVar &) = delete;

private:
  std::string name_;
  std::optional<std::string> old_;
};

// A temporary home: HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and PATH point into it for the test.
class Home {
public:
  Home() : root_(makeRoot()), home_("HOME", root_.string()), config_("XDG_CONFIG_HOME", (root_ / "config").string()),
           data_("XDG_DATA_HOME", (root_ / "data").string()), path_("PATH", bin().string()) {
    fs::create_directories(bin());
  }
  ~Home() {
    std::error_code ec;
    // Undo any read-only marks a test left, then remove everything.
    for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }

  const fs::path &root() const { return root_; }
  fs::path bin() const { return root_ / "bin"; }
  fs::path settingsFile() const { return root_ / "config" / "Riddlehall" / "settings.json"; }
  fs::path documents() const { return root_ / "Documents"; }
  fs::path output() const { return documents() / "חדרי בריחה"; }

  // Puts an executable shell script on the (otherwise empty) PATH.
  void script(const std::string &name, const std::string &body) const {
    const fs::path p = bin() / name;
    writeFile(p, "#!/bin/sh\n" + body);
    fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  }

  // The names in the output folder, sorted.
  std::vector<std::string> outputFiles() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(output(), ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

private:
  static fs::path makeRoot() {
    std::string pattern = (fs::temp_directory_path() / "riddlehall-hosttest-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
  }

  fs::path root_;
  EnvVar home_, config_, data_, path_;
};

// The shared state as the start-up sequence makes it, with the pages filled.
inline std::unique_ptr<App> makeApp(bool pages = true) {
  auto app = std::make_unique<App>();
  app->token = newToken();
  app->ping = Clock::now();
  if (pages) fillPages(*app);
  return app;
}

inline Request request(const std::string &method, const std::string &path, const std::string &token,
                       const std::string &body = "") {
  Request req;
  req.method = method;
  req.path = path;
  req.host = "127.0.0.1:47823";
  req.token = token;
  req.body = body;
  return req;
}

// A guarded API call with the right token.
inline Response post(App &app, const std::string &path, const std::string &body = "") {
  return dispatch(app, request("POST", path, app.token, body));
}

// The print or game page with the right k.
inline Response pageOf(App &app, const std::string &path) {
  Request req = request("GET", path, "");
  req.query["k"] = app.token;
  return dispatch(app, req);
}

inline std::string header(const Response &res, const std::string &name) {
  for (const auto &[n, v] : res.headers)
    if (n == name) return v;
  return "";
}

inline json parsed(const Response &res) {
  json v;
  if (parseJson(res.body, v)) ADD_FAILURE() << "not JSON: " << res.body;
  return v;
}

// Expects an error reply with its exact form: status, plain text, the message and a line feed.
inline void expectError(const Response &res, int status, const std::string &message) {
  EXPECT_EQ(res.status, status);
  EXPECT_EQ(res.contentType, "text/plain; charset=utf-8");
  EXPECT_EQ(header(res, "X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(res.body, message + "\n");
}

// n copies of a Hebrew letter (two bytes each in UTF-8).
inline std::string letters(size_t n, const std::string &letter = "א") {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += letter;
  return s;
}

// A complete kit as the engine builds it: one question station, no final word.
inline ordered_json station(int n = 1) {
  return ordered_json{{"n", n},
                      {"type", "question"},
                      {"typeName", "שאלה או חידה"},
                      {"icon", "❓"},
                      {"title", "שאלה " + std::to_string(n)},
                      {"how", "ענו על השאלה. התשובה היא הקוד."},
                      {"clue", "כמה זה 1 ועוד 1?"},
                      {"show", {{"kind", "none"}}},
                      {"key", ""},
                      {"answer", "2"},
                      {"numeric", true},
                      {"hints", {"זה פחות משלוש", "התשובה היא מספר זוגי"}},
                      {"hide", "מתחת לשטיח"},
                      {"piece", ordered_json::array()},
                      {"problem", ""}};
}

inline ordered_json kit(int stations = 1) {
  ordered_json k{{"title", "חדר הבדיקה"},
                 {"theme", "chanukah"},
                 {"colors", {{"name", "חנוכה"}, {"icon", "🕎"}, {"a", "#1d4fb8"}, {"b", "#0b1d49"}, {"c", "#f0c04f"}, {"soft", "#eaf0ff"}}},
                 {"level", "medium"},
                 {"story", "סיפור"},
                 {"goal", "משימה"},
                 {"minutes", 45},
                 {"players", "כיתה ה"},
                 {"stations", ordered_json::array()},
                 {"final", nullptr},
                 {"message", "כל הכבוד!"},
                 {"keys", {{"atbash", false}, {"numbers", false}, {"gematria", false}, {"grid", false}}},
                 {"problems", 0}};
  for (int i = 1; i <= stations; ++i) k["stations"].push_back(station(i));
  return k;
}

// A game record long enough to be stored.
inline ordered_json game() { return ordered_json{{"title", "חדר הבדיקה"}, {"stations", ordered_json::array()}}; }

inline std::string kitRequest(const ordered_json &k, const ordered_json &g = game(),
                              const std::optional<ordered_json> &options = std::nullopt) {
  ordered_json r{{"kit", k}, {"game", g}};
  if (options) r["options"] = *options;
  return r.dump();
}

} // namespace hosttest
