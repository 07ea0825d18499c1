// Word and PDF kits: the export routes and headless printing, with stand-in browsers for the kept
// browser behind its pipe and for the command line.
#include <unistd.h>

#include <sstream>
#include <thread>

#include "export.h"
#include "files.h"
#include "folders.h"
#include "kit.h"
#include "pdf_browser.h"
#include "platform/platform.h"
#include "support.h"
#include "word/docx.h"

using namespace hosttest;

namespace {

const std::string kPdfFailure = "לא הצלחנו ליצור PDF. אפשר להשתמש בכפתור ההדפסה ולבחור \"שמירה כ-PDF\".";
const std::string kAddress = "http://127.0.0.1:47823/print?k=0123";

// A stand-in browser named chromium that prints only from the command line: it finds its output
// file among its arguments, notes the arguments, and then does what `body` says with $out.
void fakeBrowser(const Home &home, const std::string &body) {
  home.script("chromium",
              "PATH=/usr/bin:/bin\n"
              "for a in \"$@\"; do case \"$a\" in --print-to-pdf=*) out=\"${a#--print-to-pdf=}\";; esac; done\n"
              "printf '%s\\n' \"$@\" > '" +
                  (home.root() / "browser.args").string() + "'\n" + body);
}

std::string bytesOf(size_t n) { return "head -c " + std::to_string(n) + " /dev/zero > \"$out\"\n"; }

// The stand-in that speaks the DevTools pipe (tests/host/fake_browser.py), named chromium; `mode`
// says how it behaves. Every start is noted in browser.log.
void pipeBrowser(const Home &home, const std::string &mode) {
  home.script("chromium", "exec /usr/bin/python3 '" RIDDLEHALL_SOURCE_DIR "/tests/host/fake_browser.py' " + mode +
                              " '" + (home.root() / "browser.log").string() + "' \"$@\"\n");
}

// The starts the stand-in noted, each as its list of arguments.
std::vector<std::vector<std::string>> starts(const Home &home) {
  std::vector<std::vector<std::string>> all(1);
  std::istringstream in(readFile(home.root() / "browser.log"));
  for (std::string line; std::getline(in, line);) {
    if (line == "--")
      all.emplace_back();
    else
      all.back().push_back(line);
  }
  all.pop_back();
  return all;
}

bool has(const std::vector<std::string> &args, const std::string &arg) {
  return std::find(args.begin(), args.end(), arg) != args.end();
}

// Every name in a folder, so a test can see that nothing (no ".part") was left behind.
std::vector<std::string> namesIn(const fs::path &dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto &e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Processes of this test binary's children named python3 (the pipe stand-ins) that still run.
size_t standInsRunning() {
  size_t n = 0;
  std::error_code ec;
  for (const auto &e : fs::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process may end between the listing and the read: it is then not running.
    std::string stat;
    try {
      stat = readFile(e.path() / "stat");
    } catch (const std::exception &) {
      continue;
    }
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || stat.find("(python3)") == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    long ppid = 0;
    rest >> state >> ppid;
    if (ppid == getpid() && state != "Z") ++n;
  }
  return n;
}

class Pdf : public ::testing::Test {
protected:
  Home home;
  fs::path dir = home.root() / "out";
  fs::path target = dir / "חדר - ערכה.pdf";
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { stopKeptBrowser(); }
};

} // namespace

// --- the command line: a browser started for one file --------------------------------------------

TEST_F(Pdf, TheBrowsersFileDecides) {
  const struct {
    const char *what;
    std::string script;
    std::string failure; // "" for success
  } cases[] = {
      {"999 bytes", bytesOf(999), "no pdf"},
      {"1000 bytes", bytesOf(1000), ""},
      {"1000 bytes and a failing exit status", bytesOf(1000) + "exit 3\n", ""},
      {"nothing", "exit 0\n", "no pdf"},
      {"nothing and a failing exit status", "exit 1\n", "no pdf"},
  };
  for (const auto &c : cases) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    fakeBrowser(home, c.script);
    const Error e = printByCommandLine((home.bin() / "chromium").string(), kAddress, target, 10);
    EXPECT_EQ(e ? e.message() : "", c.failure) << c.what;
    if (c.failure.empty()) {
      EXPECT_EQ(namesIn(dir), std::vector<std::string>{target.filename()}) << c.what;
      EXPECT_EQ(fs::file_size(target), 1000u) << c.what;
    } else {
      EXPECT_TRUE(namesIn(dir).empty()) << c.what;
    }
  }
}

TEST_F(Pdf, TheCommandLineIsExactlyThis) {
  fakeBrowser(home, bytesOf(1000));
  ASSERT_FALSE(printByCommandLine((home.bin() / "chromium").string(), kAddress, target, 10));
  std::string expected = "--headless=new\n--disable-gpu\n--no-first-run\n--no-pdf-header-footer\n--user-data-dir=" +
                         (home.root() / "data" / "Riddlehall" / "pdf").string() +
                         "\n--virtual-time-budget=4000\n--print-to-pdf=" + target.string() + ".part\n";
  if (geteuid() == 0) expected += "--no-sandbox\n"; // Chromium will not start as root otherwise
  expected += kAddress + "\n";
  EXPECT_EQ(readFile(home.root() / "browser.args"), expected);
}

TEST_F(Pdf, AHangingCommandLineBrowserIsStoppedAtTheLimit) {
  // It writes a whole file but never ends: only a finished print counts.
  fakeBrowser(home, bytesOf(5000) + "exec sleep 300\n");
  const Error e = printByCommandLine((home.bin() / "chromium").string(), kAddress, target, 2);
  ASSERT_TRUE(e);
  EXPECT_EQ(e.message(), "timeout");
  EXPECT_TRUE(namesIn(dir).empty());
}

TEST_F(Pdf, NoBrowserFailsAtOnceAndWritesNothing) {
  const Error e = makePDF(kAddress, target, 2);
  ASSERT_TRUE(e);
  EXPECT_EQ(e.message(), "no edge");
  EXPECT_TRUE(namesIn(dir).empty());
}

TEST_F(Pdf, AFileThatAppearsMeanwhileIsNotReplaced) {
  fakeBrowser(home, bytesOf(2000) + "printf 'mine' > \"${out%.part}\"\n");
  EXPECT_TRUE(printByCommandLine((home.bin() / "chromium").string(), kAddress, target, 10));
  EXPECT_EQ(readFile(target), "mine");
  EXPECT_EQ(namesIn(dir), std::vector<std::string>{target.filename()});
}

// --- the kept browser, driven through its pipe ---------------------------------------------------

TEST_F(Pdf, OneKeptBrowserPrintsEveryFile) {
  pipeBrowser(home, "pipe");
  ASSERT_FALSE(makePDF(kAddress, target, 10));
  const fs::path second = dir / "שני.pdf";
  ASSERT_FALSE(makePDF(kAddress + "5", second, 10));
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"חדר - ערכה.pdf", "שני.pdf"}));
  EXPECT_NE(readFile(target).find(kAddress + "\n"), std::string::npos);
  EXPECT_NE(readFile(second).find(kAddress + "5\n"), std::string::npos);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

  const auto all = starts(home);
  ASSERT_EQ(all.size(), 1u) << "one browser for both files";
  const auto &args = all[0];
  for (const std::string &arg :
       {std::string("--headless=new"), "--user-data-dir=" + (home.root() / "data" / "Riddlehall" / "pdf").string(),
        std::string("--disable-features=WebUIOmniboxPopup,WebUIOmniboxAimPopup"),
        std::string("--remote-debugging-pipe")})
    EXPECT_TRUE(has(args, arg)) << arg;
  for (const std::string &arg : args) EXPECT_EQ(arg.find("--remote-debugging-port"), std::string::npos) << arg;
  EXPECT_EQ(has(args, "--no-sandbox"), geteuid() == 0);

  // Its pipe closed, it ends: so it does when the program ends.
  EXPECT_EQ(standInsRunning(), 1u);
  stopKeptBrowser();
  EXPECT_EQ(standInsRunning(), 0u);
}

TEST_F(Pdf, ABrowserThatCannotBeDrivenFallsBackToTheCommandLine) {
  // An old browser ends at once or never answers; both print through the command line, and the
  // pipe is not tried again with that browser.
  for (const std::string mode : {"no-pipe", "mute"}) {
    stopKeptBrowser();
    fs::remove(home.root() / "browser.log");
    fs::remove_all(dir);
    fs::create_directories(dir);
    pipeBrowser(home, mode);
    ASSERT_FALSE(makePDF(kAddress, target, 3)) << mode;
    ASSERT_FALSE(makePDF(kAddress, dir / "2.pdf", 3)) << mode;
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"2.pdf", "חדר - ערכה.pdf"})) << mode;
    const auto all = starts(home);
    ASSERT_EQ(all.size(), 3u) << mode;
    EXPECT_TRUE(has(all[0], "--remote-debugging-pipe")) << mode;
    EXPECT_TRUE(has(all[1], "--print-to-pdf=" + target.string() + ".part")) << mode;
    EXPECT_TRUE(has(all[2], "--print-to-pdf=" + (dir / "2.pdf").string() + ".part")) << mode;
    EXPECT_EQ(standInsRunning(), 0u) << mode;
  }
}

TEST_F(Pdf, FailuresOfTheKeptBrowser) {
  const struct {
    const char *mode;
    std::string failure;
    size_t running; // stand-ins left running after the failure
  } cases[] = {
      {"die-at-print", "browser gone", 0},
      {"hang-at-print", "timeout", 0}, // killed at the limit
      {"small", "no pdf", 1},          // the browser itself is fine and stays
  };
  for (const auto &c : cases) {
    stopKeptBrowser();
    fs::remove(home.root() / "browser.log");
    pipeBrowser(home, c.mode);
    const auto begun = std::chrono::steady_clock::now();
    const Error e = makePDF(kAddress, target, 2);
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(4)) << c.mode;
    EXPECT_EQ(e ? e.message() : "", c.failure) << c.mode;
    EXPECT_TRUE(namesIn(dir).empty()) << c.mode;
    EXPECT_EQ(standInsRunning(), c.running) << c.mode;
    if (c.running) continue;
    // The next print starts a fresh browser, which works.
    pipeBrowser(home, "pipe");
    EXPECT_FALSE(makePDF(kAddress, target, 5)) << c.mode;
    EXPECT_EQ(starts(home).size(), 2u) << c.mode;
    EXPECT_TRUE(has(starts(home).back(), "--remote-debugging-pipe")) << c.mode;
    fs::remove(target);
  }
}

TEST_F(Pdf, OneTabPrintsEveryFileAndACrashedOneIsReplaced) {
  const struct {
    const char *mode;
    std::string tabs; // the tabs that three prints took: first the one the browser opened with
  } cases[] = {
      {"pipe", "T0\n"},
      {"crash-after-print", "T0\nT1\nT2\n"}, // each print finds its tab's page gone, and opens another
  };
  for (const auto &c : cases) {
    stopKeptBrowser();
    fs::remove(home.root() / "browser.log");
    fs::remove(home.root() / "browser.log.tabs");
    fs::remove_all(dir);
    fs::create_directories(dir);
    pipeBrowser(home, c.mode);
    for (const std::string name : {"1.pdf", "2.pdf", "3.pdf"}) {
      ASSERT_FALSE(makePDF(kAddress + name, dir / name, 10)) << c.mode << " " << name;
      EXPECT_NE(readFile(dir / name).find(kAddress + name + "\n"), std::string::npos) << c.mode << " " << name;
    }
    EXPECT_EQ(starts(home).size(), 1u) << c.mode;
    EXPECT_EQ(readFile(home.root() / "browser.log.tabs"), c.tabs) << c.mode;
  }
}

TEST_F(Pdf, ABrowserStartedAheadServesTheFirstPrint) {
  for (const bool waitForIt : {true, false}) { // a print may also come while it starts
    stopKeptBrowser();
    fs::remove(home.root() / "browser.log");
    fs::remove(home.root() / "browser.log.tabs");
    fs::remove_all(dir);
    fs::create_directories(dir);
    pipeBrowser(home, "pipe");
    startPdfBrowser();
    for (int i = 0; waitForIt && i < 100 && readFile(home.root() / "browser.log.tabs").empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (waitForIt) {
      EXPECT_EQ(standInsRunning(), 1u);
    }
    ASSERT_FALSE(makePDF(kAddress, target, 10)) << waitForIt;
    EXPECT_EQ(starts(home).size(), 1u) << waitForIt;
    EXPECT_EQ(readFile(home.root() / "browser.log.tabs"), "T0\n") << waitForIt;
  }
}

TEST_F(Pdf, APageThatTheTabShowsIsPrintedWithoutLoadingItAgain) {
  // Each step: a page prepared ahead or printed, and the loads the tab has made by then.
  const struct {
    bool prepare;
    std::string page;
    size_t loads;
  } steps[] = {
      {true, "A", 1},  {false, "A", 1}, // prepared, then printed as it is
      {false, "A", 1},                  // printed again: the tab still shows it
      {true, "A", 1},                   // prepared again: nothing to do
      {false, "B", 2},                  // another kit is loaded
      {false, "", 3},  {false, "", 4},  // what the address shows is not known: loaded each time
      {true, "B", 5},  {false, "B", 5},
  };
  pipeBrowser(home, "pipe");
  const fs::path loads = home.root() / "browser.log.loads";
  int n = 0;
  for (const auto &step : steps) {
    ++n;
    if (step.prepare) {
      preparePdfPage(kAddress, step.page, 10);
    } else {
      const fs::path file = dir / (std::to_string(n) + ".pdf");
      ASSERT_FALSE(makePDF(kAddress, file, 10, step.page)) << n;
      EXPECT_NE(readFile(file).find(kAddress + "\n"), std::string::npos) << n;
    }
    std::istringstream lines(readFile(loads));
    EXPECT_EQ(std::count(std::istreambuf_iterator<char>(lines), {}, '\n'), static_cast<long>(step.loads)) << n;
  }
  EXPECT_EQ(starts(home).size(), 1u);
  EXPECT_EQ(readFile(home.root() / "browser.log.tabs"), "T0\n");
}

TEST_F(Pdf, APreparedPageWhoseTabCrashedIsLoadedAnew) {
  pipeBrowser(home, "crash-after-print");
  preparePdfPage(kAddress, "A", 10);
  ASSERT_FALSE(makePDF(kAddress, dir / "1.pdf", 10, "A"));
  // The tab's page crashed once it printed: the same page again takes a new tab and a load.
  ASSERT_FALSE(makePDF(kAddress, dir / "2.pdf", 10, "A"));
  EXPECT_EQ(readFile(home.root() / "browser.log.loads"), kAddress + "\n" + kAddress + "\n");
  EXPECT_EQ(readFile(home.root() / "browser.log.tabs"), "T0\nT1\n");
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"1.pdf", "2.pdf"}));
}

TEST_F(Pdf, TheKeptBrowserEndsWhenIdle) {
  setKeptBrowserIdleLimit(std::chrono::milliseconds(300));
  pipeBrowser(home, "pipe");
  ASSERT_FALSE(makePDF(kAddress, target, 10));
  EXPECT_EQ(standInsRunning(), 1u);
  for (int i = 0; i < 50 && standInsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(standInsRunning(), 0u);
  ASSERT_FALSE(makePDF(kAddress, dir / "2.pdf", 10));
  EXPECT_EQ(starts(home).size(), 2u);
  setKeptBrowserIdleLimit(std::chrono::minutes(3));
}

// The text poppler reads from a PDF, page by page ("" when pdftotext is not there).
std::string textOfPdf(const fs::path &file) {
  const std::string command = "/usr/bin/pdftotext -q '" + file.string() + "' - 2>/dev/null";
  std::string text;
  if (FILE *p = popen(command.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    pclose(p);
  }
  return text;
}

// A large page goes in parts at once, each tab cut to its share and printed, the printing tab
// taking the first; the files are joined in order, the parts' tabs closed with their contexts
// after the print. A prepared page is cut and printed without loading it again; a part that fails
// fails the whole and leaves no file.
TEST_F(Pdf, ALargePageIsPrintedInPartsAtOnceAndJoinedInOrder) {
  const fs::path fixtures = fs::path(RIDDLEHALL_SOURCE_DIR) / "tests" / "host" / "fixtures";
  const std::string a = textOfPdf(fixtures / "pdf-join-a.pdf"), b = textOfPdf(fixtures / "pdf-join-b.pdf");
  if (a.empty()) GTEST_SKIP() << "/usr/bin/pdftotext (poppler-utils) is needed";
  pipeBrowser(home, "parts");
  preparePdfPage(kAddress, "P", 10, 3);
  ASSERT_FALSE(makePDF(kAddress, target, 10, "P", 3));
  EXPECT_EQ(textOfPdf(target), a + b + a);
  std::istringstream loads(readFile(home.root() / "browser.log.loads"));
  EXPECT_EQ(std::count(std::istreambuf_iterator<char>(loads), {}, '\n'), 3) << "each tab loaded the page once";
  std::string cuts = readFile(home.root() / "browser.log.cuts");
  std::sort(cuts.begin(), cuts.end());
  std::string expected = "0/3\n1/3\n2/3\n";
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(cuts, expected);
  // the contexts go once the print is done, a moment after it answers
  const auto disposed = [&] {
    const std::string log = readFile(home.root() / "browser.log.contexts");
    size_t n = 0;
    for (size_t at = 0; (at = log.find("dispose", at)) != std::string::npos; at++) n++;
    return n;
  };
  for (int i = 0; i < 100 && disposed() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::string made = readFile(home.root() / "browser.log.contexts");
  EXPECT_NE(made.find("create C1\n"), std::string::npos);
  EXPECT_NE(made.find("create C2\n"), std::string::npos);
  EXPECT_NE(made.find("dispose C1\n"), std::string::npos);
  EXPECT_NE(made.find("dispose C2\n"), std::string::npos);

  // The same page again in one part: the printing tab, which was cut, loads it whole.
  ASSERT_FALSE(makePDF(kAddress, dir / "2.pdf", 10, "P", 1));
  EXPECT_NE(readFile(dir / "2.pdf").find(kAddress + "\n"), std::string::npos);

  stopKeptBrowser();
  fs::remove_all(dir);
  fs::create_directories(dir);
  pipeBrowser(home, "parts-fail");
  EXPECT_TRUE(makePDF(kAddress, target, 10, "Q", 2));
  EXPECT_TRUE(namesIn(dir).empty());
}

// A large page leaves the browser holding much memory: the tab leaves it once it is printed, and the
// browser ends soon after, not after the idle minutes; the next print starts it again. A small
// page keeps both.
TEST_F(Pdf, TheKeptBrowserEndsSoonAfterALargePage) {
  setKeptBrowserIdleLimit(std::chrono::minutes(3), std::chrono::milliseconds(300));
  pipeBrowser(home, "pipe");
  ASSERT_FALSE(makePDF(kAddress, target, 10));
  std::this_thread::sleep_for(std::chrono::milliseconds(900));
  EXPECT_EQ(standInsRunning(), 1u) << "ended after a small page";
  stopKeptBrowser();
  pipeBrowser(home, "large");
  ASSERT_FALSE(makePDF(kAddress, dir / "2.pdf", 10));
  // At once the tab leaves the large page for a blank one.
  const auto loads = [&] { return readFile(home.root() / "browser.log.loads"); };
  for (int i = 0; i < 50 && loads().find("about:blank") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(loads(), kAddress + "\n" + kAddress + "\nabout:blank\n");
  for (int i = 0; i < 50 && standInsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(standInsRunning(), 0u) << "still running after a large page";
  ASSERT_FALSE(makePDF(kAddress, dir / "3.pdf", 10));
  EXPECT_EQ(starts(home).size(), 3u);
  setKeptBrowserIdleLimit(std::chrono::minutes(3));
}

class ExportRoutes : public ::testing::Test {
protected:
  Home home;
  std::unique_ptr<App> app = makeApp();
  void SetUp() override { app->pdfLimitSeconds = 2; }
  void TearDown() override { stopKeptBrowser(); }
  std::string printAddress() const { return "http://127.0.0.1:47823/print?k=" + app->token; }

  static std::string docx(bool guide, bool pages, bool keys, bool hints, bool labels, bool diploma) {
    Kit k;
    EXPECT_FALSE(decodeKit(kit().dump(), k));
    std::string bytes;
    EXPECT_FALSE(buildDocx(k, guide, pages, keys, hints, labels, diploma, bytes));
    return bytes;
  }
};

TEST_F(ExportRoutes, PdfWithoutABrowser) {
  ordered_json k = kit();
  k["title"] = "בלי דפדפן";
  expectError(post(*app, "/api/pdf", kitRequest(k)), 400, kPdfFailure);
  EXPECT_TRUE(home.outputFiles().empty());
  // The kit is stored all the same, with an empty options object.
  const json stored = json::parse(app->kit);
  EXPECT_EQ(stored.at("title"), "בלי דפדפן");
  EXPECT_EQ(stored.at("options"), json::object());
}

TEST_F(ExportRoutes, PdfFailuresAllGiveTheOneMessage) {
  for (const std::string mode : {"die-at-print", "hang-at-print", "small"}) {
    pipeBrowser(home, mode);
    expectError(post(*app, "/api/pdf", kitRequest(kit())), 400, kPdfFailure);
    EXPECT_TRUE(home.outputFiles().empty()) << mode;
    stopKeptBrowser();
  }
  // A browser that cannot be driven, and whose command-line file is too small.
  fakeBrowser(home, bytesOf(999));
  expectError(post(*app, "/api/pdf", kitRequest(kit())), 400, kPdfFailure);
  EXPECT_TRUE(home.outputFiles().empty());
}

TEST_F(ExportRoutes, PdfNamesFollowTheTitle) {
  pipeBrowser(home, "pipe");
  ordered_json k = kit();
  k["title"] = "חנוכה: <מבצע>";
  Response res = post(*app, "/api/pdf", kitRequest(k));
  ASSERT_EQ(res.status, 200) << res.body;
  const fs::path first = home.output() / "חנוכה מבצע - ערכה.pdf";
  EXPECT_EQ(res.body, "{\"name\":\"חנוכה מבצע - ערכה.pdf\",\"path\":" + quote(first.string()) + "}\n");
  // The browser is sent to our own print page with the token, without auto.
  EXPECT_NE(readFile(first).find("\nhttp://127.0.0.1:47823/print?k=" + app->token + "\n"), std::string::npos);
  res = post(*app, "/api/pdf", kitRequest(k));
  ASSERT_EQ(res.status, 200);
  EXPECT_EQ(parsed(res).at("name"), "חנוכה מבצע - ערכה (2).pdf");
  EXPECT_EQ(parsed(res).at("path"), (home.output() / "חנוכה מבצע - ערכה (2).pdf").string());
  EXPECT_EQ(home.outputFiles(), (std::vector<std::string>{"חנוכה מבצע - ערכה (2).pdf", "חנוכה מבצע - ערכה.pdf"}));
}

TEST_F(ExportRoutes, OneTeamsSetCarriesTheTeamsName) {
  pipeBrowser(home, "pipe");
  ordered_json k = kit(2);
  k["teams"] = ordered_json::array();
  for (int t = 0; t < 2; ++t)
    k["teams"].push_back({{"name", t ? "הנמרים: <כחולים>" : "קבוצה 1"},
                          {"start", t + 1},
                          {"route", t ? ordered_json::array({2, 1}) : ordered_json::array({1, 2})},
                          {"shows", ordered_json::array({{{"kind", "none"}}, {{"kind", "none"}}})}});
  const struct {
    ordered_json options;
    const char *route, *name;
  } cases[] = {
      {ordered_json{{"team", 1}}, "/api/pdf", "חדר הבדיקה - ערכה - הנמרים כחולים.pdf"},
      {ordered_json{{"team", 1}}, "/api/docx", "חדר הבדיקה - ערכה - הנמרים כחולים.docx"},
      {ordered_json{{"team", 0}}, "/api/docx", "חדר הבדיקה - ערכה - קבוצה 1.docx"},
      {ordered_json::object(), "/api/docx", "חדר הבדיקה - ערכה.docx"},
      // a team the kit does not have prints every team's set
      {ordered_json{{"team", 5}}, "/api/pdf", "חדר הבדיקה - ערכה.pdf"},
  };
  for (const auto &c : cases) {
    const Response res = post(*app, c.route, kitRequest(k, game(), c.options));
    ASSERT_EQ(res.status, 200) << res.body;
    EXPECT_EQ(parsed(res).at("name"), c.name) << c.options.dump();
  }
}

TEST_F(ExportRoutes, TwoPdfsAtOnceBothArrive) {
  // Each print takes a while; the second request comes while the first prints.
  pipeBrowser(home, "slow-print");
  app->pdfLimitSeconds = 10;
  Response a, b;
  std::thread first([&] { a = post(*app, "/api/pdf", kitRequest(kit())); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::thread second([&] { b = post(*app, "/api/pdf", kitRequest(kit())); });
  first.join();
  second.join();
  EXPECT_EQ(a.status, 200) << a.body;
  EXPECT_EQ(b.status, 200) << b.body;
  EXPECT_EQ(home.outputFiles(), (std::vector<std::string>{"חדר הבדיקה - ערכה (2).pdf", "חדר הבדיקה - ערכה.pdf"}));
  EXPECT_EQ(starts(home).size(), 1u);
}

TEST_F(ExportRoutes, PdfSoonLoadsTheKitsPageForTheClick) {
  pipeBrowser(home, "pipe");
  const fs::path loads = home.root() / "browser.log.loads";
  // Without a kit (or with one that is not ready) only the browser starts.
  for (const std::string &body : {std::string("{}"), kitRequest(ordered_json::object())}) {
    Response res = post(*app, "/api/pdf/soon", body);
    EXPECT_EQ(res.status, 200) << body;
    EXPECT_EQ(res.body, "true\n") << body;
  }
  for (int i = 0; i < 100 && readFile(home.root() / "browser.log.tabs").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(starts(home).size(), 1u);
  EXPECT_FALSE(fs::exists(loads));

  // With the export's request: the page is loaded before the answer, and the kit is the one /print
  // shows; the export of the same request only prints it.
  ordered_json k = kit();
  k["title"] = "מוכן מראש";
  ASSERT_EQ(post(*app, "/api/pdf/soon", kitRequest(k)).status, 200);
  EXPECT_EQ(json::parse(app->kit).at("title"), "מוכן מראש");
  EXPECT_EQ(readFile(loads), printAddress() + "\n");
  ASSERT_EQ(post(*app, "/api/pdf", kitRequest(k)).status, 200);
  EXPECT_EQ(readFile(loads), printAddress() + "\n");
  // A kit changed between the pointer and the click is loaded anew.
  ASSERT_EQ(post(*app, "/api/pdf/soon", kitRequest(k)).status, 200);
  k["title"] = "שונה";
  ASSERT_EQ(post(*app, "/api/pdf", kitRequest(k)).status, 200);
  EXPECT_EQ(readFile(loads), printAddress() + "\n" + printAddress() + "\n");
  EXPECT_EQ(home.outputFiles(), (std::vector<std::string>{"מוכן מראש - ערכה.pdf", "שונה - ערכה.pdf"}));
}

TEST_F(ExportRoutes, AKitThatThePrintWindowStoresDuringTheLoadIsLoadedAnew) {
  // The print window stores its kit while the page for the PDF loads: the tab may show either.
  pipeBrowser(home, "slow-load");
  app->pdfLimitSeconds = 10;
  ordered_json k = kit(), other = kit();
  other["title"] = "חלון ההדפסה";
  std::thread soon([&] { EXPECT_EQ(post(*app, "/api/pdf/soon", kitRequest(k)).status, 200); });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_EQ(post(*app, "/api/print", kitRequest(other)).status, 200);
  soon.join();
  ASSERT_EQ(post(*app, "/api/pdf", kitRequest(k)).status, 200);
  EXPECT_EQ(readFile(home.root() / "browser.log.loads"), printAddress() + "\n" + printAddress() + "\n");
}

TEST_F(ExportRoutes, DocxTakesTheSixOptionsInOrder) {
  const std::string none = docx(false, false, false, false, false, false);
  const std::string all = docx(true, true, true, true, true, true);
  ASSERT_FALSE(none.empty());
  ASSERT_NE(none, all) << "the options must show in the document for this test to mean anything";

  // Without options: six false flags.
  Response res = post(*app, "/api/docx", kitRequest(kit()));
  ASSERT_EQ(res.status, 200) << res.body;
  const fs::path first = home.output() / "חדר הבדיקה - ערכה.docx";
  EXPECT_EQ(res.body, "{\"name\":\"חדר הבדיקה - ערכה.docx\",\"path\":" + quote(first.string()) + "}\n");
  EXPECT_EQ(readFile(first), none);
  EXPECT_EQ(fs::status(first).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  // And /print now shows that kit with an empty options object.
  EXPECT_EQ(json::parse(app->kit).at("options"), json::object());
  EXPECT_NE(pageOf(*app, "/print").body.find("\"options\":{}"), std::string::npos);

  const ordered_json allOn{{"guide", true}, {"pages", true},  {"keys", true},
                           {"hints", true}, {"labels", true}, {"diploma", true}};
  res = post(*app, "/api/docx", kitRequest(kit(), game(), allOn));
  ASSERT_EQ(res.status, 200);
  EXPECT_EQ(parsed(res).at("name"), "חדר הבדיקה - ערכה (2).docx");
  EXPECT_EQ(readFile(home.output() / "חדר הבדיקה - ערכה (2).docx"), all);

  // Each flag in its own place; anything that is not a boolean is off.
  const ordered_json mixed{{"diploma", true}, {"guide", "yes"}, {"pages", 1}, {"keys", true}, {"labels", nullptr}};
  res = post(*app, "/api/docx", kitRequest(kit(), game(), mixed));
  ASSERT_EQ(res.status, 200);
  EXPECT_EQ(readFile(home.output() / "חדר הבדיקה - ערכה (3).docx"), docx(false, false, true, false, false, true));
  res = post(*app, "/api/docx", kitRequest(kit(), game(), ordered_json("not options")));
  ASSERT_EQ(res.status, 200);
  EXPECT_EQ(readFile(home.output() / "חדר הבדיקה - ערכה (4).docx"), none);
}

TEST_F(ExportRoutes, DocxFailures) {
  // The kit is checked before anything is stored or written.
  ordered_json bad = kit();
  bad["problems"] = 1;
  expectError(post(*app, "/api/docx", kitRequest(bad)), 400, "יש תחנות שעוד לא מוכנות. הן מסומנות באדום.");
  EXPECT_TRUE(app->kit.empty());
  EXPECT_FALSE(fs::exists(home.output()));

  writeFile(home.documents(), "in the way");
  expectError(post(*app, "/api/docx", kitRequest(kit())), 400,
              "לא הצלחנו ליצור את התיקייה " + home.output().string() + " כי " +
                  platform::writeFaultText(platform::WriteFault::other, home.documents().string()) + ".");
  EXPECT_FALSE(app->kit.empty()) << "the kit is stored before the folder is made";
  fs::remove(home.documents());

  fs::create_directories(home.documents());
  fs::create_directory_symlink("/proc", home.output()); // nothing can be written there, not even by root
  expectError(post(*app, "/api/docx", kitRequest(kit())), 400,
              "לא הצלחנו לשמור את הקובץ כי " +
                  platform::writeFaultText(platform::WriteFault::other, home.output().string()) + ".");
  expectError(post(*app, "/api/pdf", kitRequest(kit())), 400, kPdfFailure);
}
