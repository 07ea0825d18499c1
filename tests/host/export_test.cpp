// Word and PDF kits: the export routes and headless printing with a stand-in browser.
#include <unistd.h>

#include "export.h"
#include "files.h"
#include "folders.h"
#include "kit.h"
#include "support.h"
#include "word/docx.h"

using namespace hosttest;

namespace {

const std::string kPdfFailure = "לא הצלחנו ליצור PDF. אפשר להשתמש בכפתור ההדפסה ולבחור \"שמירה כ-PDF\".";
const std::string kAddress = "http://127.0.0.1:47823/print?k=0123";

// A stand-in browser named chromium: it finds its output file among its arguments, notes the
// arguments, and then does what `body` says with $out.
void fakeBrowser(const Home &home, const std::string &body) {
  home.script("chromium", "PATH=/usr/bin:/bin\n"
                          "for a in \"$@\"; do case \"$a\" in --print-to-pdf=*) out=\"${a#--print-to-pdf=}\";; esac; done\n"
                          "printf '%s\\n' \"$@\" > '" + (home.root() / "browser.args").string() + "'\n" + body);
}

std::string bytesOf(size_t n) { return "head -c " + std::to_string(n) + " /dev/zero > \"$out\"\n"; }

// Every name in a folder, so a test can see that nothing (no ".part") was left behind.
std::vector<std::string> namesIn(const fs::path &dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto &e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class Pdf : public ::testing::Test {
protected:
  Home home;
  fs::path dir = home.root() / "out";
  fs::path target = dir / "חדר - ערכה.pdf";
  void SetUp() override { fs::create_directories(dir); }
};

} // namespace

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
    const Error e = makePDF(kAddress, target, 10);
    EXPECT_EQ(e ? e.message() : "", c.failure) << c.what;
    if (c.failure.empty()) {
      EXPECT_EQ(namesIn(dir), std::vector<std::string>{target.filename()}) << c.what;
      EXPECT_EQ(fs::file_size(target), 1000u) << c.what;
    } else {
      EXPECT_TRUE(namesIn(dir).empty()) << c.what;
    }
  }
}

TEST_F(Pdf, StartsTheBrowserWithExactlyTheseArguments) {
  fakeBrowser(home, bytesOf(1000));
  ASSERT_FALSE(makePDF(kAddress, target, 10));
  std::string expected = "--headless=new\n--disable-gpu\n--no-first-run\n--no-pdf-header-footer\n--user-data-dir=" +
                         (home.root() / "data" / "Riddlehall" / "pdf").string() +
                         "\n--virtual-time-budget=4000\n--print-to-pdf=" + target.string() + ".part\n";
  if (geteuid() == 0) expected += "--no-sandbox\n"; // Chromium will not start as root otherwise
  expected += kAddress + "\n";
  EXPECT_EQ(readFile(home.root() / "browser.args"), expected);
}

TEST_F(Pdf, AHangingBrowserIsStoppedAtTheLimit) {
  // It writes a whole file but never ends: only a finished print counts.
  fakeBrowser(home, bytesOf(5000) + "exec sleep 300\n");
  const Error e = makePDF(kAddress, target, 2);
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
  EXPECT_TRUE(makePDF(kAddress, target, 10));
  EXPECT_EQ(readFile(target), "mine");
  EXPECT_EQ(namesIn(dir), std::vector<std::string>{target.filename()});
}

class ExportRoutes : public ::testing::Test {
protected:
  Home home;
  std::unique_ptr<App> app = makeApp();
  void SetUp() override { app->pdfLimitSeconds = 2; }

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
  for (const std::string &script : {bytesOf(999), std::string("exit 0\n"), std::string("exec sleep 300\n")}) {
    fakeBrowser(home, script);
    expectError(post(*app, "/api/pdf", kitRequest(kit())), 400, kPdfFailure);
    EXPECT_TRUE(home.outputFiles().empty()) << script;
  }
}

TEST_F(ExportRoutes, PdfNamesFollowTheTitle) {
  fakeBrowser(home, bytesOf(1000));
  ordered_json k = kit();
  k["title"] = "חנוכה: <מבצע>";
  Response res = post(*app, "/api/pdf", kitRequest(k));
  ASSERT_EQ(res.status, 200) << res.body;
  const fs::path first = home.output() / "חנוכה מבצע - ערכה.pdf";
  EXPECT_EQ(res.body, "{\"name\":\"חנוכה מבצע - ערכה.pdf\",\"path\":" + quote(first.string()) + "}\n");
  // The browser is sent to our own print page with the token, without auto.
  EXPECT_EQ(readFile(home.root() / "browser.args").substr(readFile(home.root() / "browser.args").rfind("http")),
            "http://127.0.0.1:47823/print?k=" + app->token + "\n");
  res = post(*app, "/api/pdf", kitRequest(k));
  ASSERT_EQ(res.status, 200);
  EXPECT_EQ(parsed(res).at("name"), "חנוכה מבצע - ערכה (2).pdf");
  EXPECT_EQ(parsed(res).at("path"), (home.output() / "חנוכה מבצע - ערכה (2).pdf").string());
  EXPECT_EQ(home.outputFiles(), (std::vector<std::string>{"חנוכה מבצע - ערכה (2).pdf", "חנוכה מבצע - ערכה.pdf"}));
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

  const ordered_json allOn{{"guide", true}, {"pages", true}, {"keys", true}, {"hints", true}, {"labels", true}, {"diploma", true}};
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
  expectError(post(*app, "/api/docx", kitRequest(kit())), 400, "לא הצלחנו ליצור את התיקייה " + home.output().string());
  EXPECT_FALSE(app->kit.empty()) << "the kit is stored before the folder is made";
  fs::remove(home.documents());

  fs::create_directories(home.documents());
  fs::create_directory_symlink("/proc", home.output()); // nothing can be written there, not even by root
  expectError(post(*app, "/api/docx", kitRequest(kit())), 400, "לא הצלחנו לשמור את הקובץ. אולי הוא פתוח בתוכנה אחרת?");
  expectError(post(*app, "/api/pdf", kitRequest(kit())), 400, kPdfFailure);
}
