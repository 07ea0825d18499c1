// File names, free paths, room files, game files and opening what we wrote.
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "files.h"
#include "folders.h"
#include "kit_intake.h"
#include "platform/platform.h"
#include "support.h"

using namespace hosttest;

namespace {

// Answers the permission bits alone: the mask 0777 drops the file-type bits that st_mode also
// carries, so the result can be compared with octal values such as 0644. stat's return code is not
// looked at; for a path that does not exist, st keeps the zeros it was initialised with and the
// answer is 0, which none of the expectations here accept.
mode_t modeOf(const fs::path &p) {
  struct stat st {};
  stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

// Points the output folder at a place where nothing can be created: a link into /proc.
void makeOutputUnwritable(const Home &home) {
  // The link needs its parent folder, so that is made first. Creating the link throws when
  // something already stands at the output path, so a test has to call this before any file has
  // been written there.
  fs::create_directories(home.documents());
  fs::create_directory_symlink("/proc", home.output());
}

// What a file that could not be written in /proc (the output folder above) is answered with.
std::string unwritable(const Home &home) {
  // The reason comes from the platform layer for the same fault and folder, so the expectation
  // follows its wording; just the opening words and the closing full stop are fixed here.
  return "לא הצלחנו לשמור את הקובץ כי " +
         platform::writeFaultText(platform::WriteFault::other, home.output().string()) + ".";
}

} // namespace

// The rows pin the order of the steps. Forbidden characters are dropped, not replaced; then spaces
// and dots are trimmed at both ends; then the name is cut to 60 characters, counted as characters
// and not bytes. A title with nothing left after trimming becomes the generic room name. The
// device mark goes before the first dot, and a space before that dot does not hide the device
// name: "lpt9 .x" becomes "lpt9 _.x". The number must be a single digit from 1, so com0 and com10
// pass unmarked.
TEST(FileName, MakesASafeStem) {
  const struct {
    std::string title, stem;
  } cases[] = {
      {"חדר: סוד/גדול?", "חדר סודגדול"},
      {"a<b>c\"d\\e|f*g", "abcdefg"},
      {"  החדר של כיתה ה  ", "החדר של כיתה ה"},
      {". . . ..", "חדר בריחה"},
      {" .:/?*. ", "חדר בריחה"},
      {"", "חדר בריחה"},
      {". החדר .", "החדר"},
      {"...החדר...", "החדר"},
      {"שם\tעם\nשורות\x01\x1f", "שםעםשורות"},
      {"\xC2\xA0\xE2\x80\x83חדר\xE3\x80\x80", "חדר"},
      {"חנוכה 🕎 שמח", "חנוכה 🕎 שמח"},
      {letters(61), letters(60)},
      {letters(60), letters(60)},
      {letters(59) + " ב", letters(59) + " "}, // cut after the limit, not trimmed again
      {letters(59) + ".ב", letters(59) + "."},
      {": " + letters(60) + "ב", letters(60)}, // the colon goes before the cut
      // Direction controls that could make a name show another extension are dropped.
      {"חדר\xE2\x80\xAE" "fdp.exe", "חדרfdp.exe"},                   // U+202E
      {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xACא\xE2\x80\xAD", "א"}, // U+202A-D
      {"\xE2\x81\xA6ב\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9", "ב"}, // U+2066-9
      {"\xE2\x80\x8Fג\xE2\x80\x8E", "\xE2\x80\x8Fג\xE2\x80\x8E"}, // marks reorder nothing: kept
      // Names Windows keeps for devices get a mark, whatever the system.
      {"aux", "aux_"},
      {"CON", "CON_"},
      {"nul.txt", "nul_.txt"},
      {"Com1", "Com1_"},
      {"lpt9 .x", "lpt9 _.x"},
      {"com0", "com0"},
      {"com10", "com10"},
      {"auxiliary", "auxiliary"},
      {"חדר aux", "חדר aux"},
  };
  for (const auto &c : cases) EXPECT_EQ(fileName(c.title), c.stem) << c.title;
}

// uniquePath answers a name without creating anything, so the test takes each answered name itself
// before asking again. The first file has no number and the second is (2), because the unnumbered
// one counts as number one.
TEST(UniquePath, NumbersFromTwo) {
  Home home;
  const fs::path dir = home.root() / "out";
  fs::create_directories(dir);
  const std::string stem = "החדר - קובץ חדר";
  EXPECT_EQ(uniquePath(dir, stem, ".json"), (dir / (stem + ".json")).string());
  writeFile(dir / (stem + ".json"), "1");
  EXPECT_EQ(uniquePath(dir, stem, ".json"), (dir / (stem + " (2).json")).string());
  writeFile(dir / (stem + " (2).json"), "2");
  EXPECT_EQ(uniquePath(dir, stem, ".json"), (dir / (stem + " (3).json")).string());
  // Anything of that name counts as taken: a folder, a link to nowhere.
  fs::create_directory(dir / (stem + " (3).json"));
  // A check that follows links would report this dangling link as absent. Expecting (5) next shows
  // that the entry itself is what counts, since creating a file under that name would run into the
  // link.
  fs::create_symlink(dir / "nowhere", dir / (stem + " (4).json"));
  EXPECT_EQ(uniquePath(dir, stem, ".json"), (dir / (stem + " (5).json")).string());
  // Another extension is another name.
  EXPECT_EQ(uniquePath(dir, stem, ".html"), (dir / (stem + ".html")).string());
}

// An empty string is how uniquePath says that no name is left, so a caller has to test for it
// before using the path. Numbering ends at 999 even though the file system could hold more.
TEST(UniquePath, StopsAtNineHundredNinetyNine) {
  Home home;
  const fs::path dir = home.root() / "out";
  fs::create_directories(dir);
  writeFile(dir / "a.txt", "");
  // With a.txt standing for number one, this takes 2 to 998 and leaves 999 as the last free
  // number.
  for (int n = 2; n <= 998; ++n) writeFile(dir / ("a (" + std::to_string(n) + ").txt"), "");
  EXPECT_EQ(uniquePath(dir, "a", ".txt"), (dir / "a (999).txt").string());
  writeFile(dir / "a (999).txt", "");
  EXPECT_EQ(uniquePath(dir, "a", ".txt"), "");
  std::string path;
  // When the names run out there is no system fault to explain, so the caller's sentence comes
  // back exactly as passed, without the "because" part that a failed write adds.
  const Error e = writeOutput(dir, "a", ".txt", "data", "לא הצלחנו לשמור את הקובץ", path);
  ASSERT_TRUE(e);
  EXPECT_EQ(e.message(), "לא הצלחנו לשמור את הקובץ");
  EXPECT_FALSE(fs::exists(dir / "a (1000).txt"));
}

TEST(UniquePath, NamesFitTheFileSystemsLimit) {
  Home home;
  const fs::path dir = home.root() / "out";
  fs::create_directories(dir);
  const std::string emoji = "😀"; // four bytes
  // 60 emoji: the stem stops short of 60 so that the longest suffix, a number and ".docx" fit 255 bytes.
  const std::string stem = fileName(letters(60, emoji));
  // Sixty emoji are 240 bytes and this suffix is 29, together 269. To stay within 255 the stem may
  // keep 226 bytes, which is 56 whole emoji or 224 bytes.
  EXPECT_LE(stem.size() + std::string(" - קובץ חדר (999).docx").size(), 255u);
  EXPECT_EQ(stem.size() % 4, 0u) << "cut between characters";
  // Whatever stem a caller brings, every candidate fits: cut at a character boundary, number and
  // extension kept; and each file can really be written.
  for (const std::string &title : {letters(100, emoji), letters(200, "א") + "😀", stem + " - קובץ חדר"}) {
    // Three writes of the same title give the plain name, then (2), then (3), so n = 1 expects "
    // (2).docx". The shortened stem has to leave room for the number as well as the extension. The
    // three titles shorten to different stems, so each of them starts again without a number.
    for (int n = 0; n < 3; ++n) {
      std::string path;
      ASSERT_FALSE(writeOutput(dir.string(), title, ".docx", "x", "לא הצלחנו לשמור את הקובץ", path)) << title;
      const std::string name = baseName(path);
      EXPECT_LE(name.size(), 255u);
      // repairUtf8 would change a name that ends in part of a character, so getting the same text
      // back proves that the cut fell between characters.
      EXPECT_EQ(repairUtf8(name), name) << "no character cut in half";
      EXPECT_TRUE(name.ends_with(n ? " (" + std::to_string(n + 1) + ").docx" : ".docx")) << name;
    }
  }
}

// Covers both ways of putting a file in place: creating it directly and moving a finished one. A
// true result means a fault was reported. The refused move must also leave its source where it
// was, which is why ours.part is still expected in the listing.
TEST(Files, ANameThatIsTakenIsNeverOverwritten) {
  Home home;
  const fs::path dir = home.root() / "out";
  fs::create_directories(dir);
  const fs::path taken = dir / "taken.docx";
  writeFile(taken, "the organizer's own file");
  EXPECT_TRUE(platform::createExclusive(taken, "ours", 0644));
  writeFile(dir / "ours.part", "ours");
  EXPECT_TRUE(platform::moveNoReplace(dir / "ours.part", taken));
  EXPECT_EQ(readFile(taken), "the organizer's own file");
  // Nothing of ours is left lying about: only the two files we made ourselves.
  std::vector<std::string> names;
  for (const auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  // Directory iteration has no promised order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ours.part", "taken.docx"}));
}

// The cleaning works on the text alone; none of these paths has to exist. At the root a ".." has
// nothing to remove and disappears, while in a relative path it is kept: in "a/../../b" the first
// ".." cancels a and the second stays, giving "../b". An empty path becomes ".".
TEST(Files, CleanPath) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"/a/b/c", "/a/b/c"},
      {"/a/b/c/", "/a/b/c"},
      {"/a//b///c", "/a/b/c"},
      {"/a/./b/./c", "/a/b/c"},
      {"/a/b/../c", "/a/c"},
      {"/a/b/c/../..", "/a"},
      {"/../../a", "/a"},
      {"a/../../b", "../b"},
      {"", "."},
      {"/", "/"},
      {"./a/", "a"},
  };
  for (const auto &c : cases) EXPECT_EQ(cleanPath(c.in, '/'), c.out) << c.in;
  // The separator is a parameter, so the Windows form can be tested on any system. With a
  // backslash as separator both kinds of slash are read as separators and the result is written
  // with backslashes.
  EXPECT_EQ(cleanPath("C:/Users/x/../y\\z", '\\'), "C:\\Users\\y\\z");
}

// Members are built in the order they are declared, so the home folder is in place before makeApp
// runs and is removed after the app is gone. GoogleTest makes a new fixture for each test, so file
// numbering starts afresh in each of them.
class FileRoutes : public ::testing::Test {
protected:
  Home home;
  std::unique_ptr<App> app = makeApp();
};

// The request's outer title just names the file; the room is written as it came, under the
// program's name and version. Members inside the room keep their order and 45.0 keeps its
// fraction, unlike the sorted, rewritten form that safeJSON makes for pages.
TEST_F(FileRoutes, RoomFileByteForByte) {
  const std::string body =
      R"({"title":"חדר <1>: הסוד","room":{"title":"x & y","stations":[{"type":"question","hints":["",""]}],"e":{},"minutes":45.0}})";
  const Response res = post(*app, "/api/roomfile", body);
  ASSERT_EQ(res.status, 200) << res.body;
  const fs::path file = home.output() / "חדר 1 הסוד - קובץ חדר.json";
  EXPECT_EQ(res.body, "{\"name\":\"חדר 1 הסוד - קובץ חדר.json\",\"path\":" + quote(file.string()) + "}\n");
  EXPECT_EQ(readFile(file), R"({
  "program": "Riddlehall",
  "room": {
    "title": "x \u0026 y",
    "stations": [
      {
        "type": "question",
        "hints": [
          "",
          ""
        ]
      }
    ],
    "e": {},
    "minutes": 45.0
  },
  "version": "1.0.0"
})");
  EXPECT_EQ(modeOf(file), 0644u);
  EXPECT_EQ(modeOf(home.output()), 0755u);

  // The same title again, twice.
  EXPECT_EQ(parsed(post(*app, "/api/roomfile", body)).at("name"), "חדר 1 הסוד - קובץ חדר (2).json");
  EXPECT_EQ(parsed(post(*app, "/api/roomfile", body)).at("name"), "חדר 1 הסוד - קובץ חדר (3).json");
  EXPECT_EQ(readFile(home.output() / "חדר 1 הסוד - קובץ חדר (3).json"), readFile(file));
  // No title: the generic name.
  EXPECT_EQ(parsed(post(*app, "/api/roomfile", R"({"title":"","room":{}})")).at("name"), "חדר בריחה - קובץ חדר.json");
  EXPECT_EQ(readFile(home.output() / "חדר בריחה - קובץ חדר.json"),
            "{\n  \"program\": \"Riddlehall\",\n  \"room\": {},\n  \"version\": \"1.0.0\"\n}");
  // Three files from the repeated title and one with the generic name make four; a leftover
  // temporary file would raise the count.
  EXPECT_EQ(home.outputFiles().size(), 4u) << "no temporary files left";
}

TEST_F(FileRoutes, RoomFileFailures) {
  const struct {
    const char *what;
    std::string body;
  } invalid[] = {
      {"not JSON", "room"},
      {"no room", R"({"title":"x"})"},
      {"title not text", R"({"title":5,"room":{}})"},
      {"over the limit", R"({"title":"x","room":")" + std::string(1048576, 'x') + "\"}"},
  };
  // The last row is well-formed JSON with a title and a room, so its size alone gets it refused.
  // The check after the loop shows that a refusal comes before the output folder is made.
  for (const auto &c : invalid) expectError(post(*app, "/api/roomfile", c.body), 400, "החדר לא תקין");
  EXPECT_FALSE(fs::exists(home.output()));

  // Documents is a file: the folder cannot be made.
  writeFile(home.documents(), "in the way");
  // The sentence names two paths: the folder that was to be made, and the documents path that
  // stood in the way.
  expectError(post(*app, "/api/roomfile", R"({"title":"x","room":{}})"), 400,
              "לא הצלחנו ליצור את התיקייה " + home.output().string() + " כי " +
                  platform::writeFaultText(platform::WriteFault::other, home.documents().string()) + ".");
  // The plain file has to go first, because makeOutputUnwritable needs to make a folder of that
  // name.
  fs::remove(home.documents());

  makeOutputUnwritable(home);
  expectError(post(*app, "/api/roomfile", R"({"title":"x","room":{}})"), 400, unwritable(home));
}

TEST_F(FileRoutes, ClassResultsAsCsv) {
  const std::string body =
      R"({"title":"חדר: הסוד","rows":[["מקום","קבוצה","זמן"],["1","הנמרים, \"הגדולים\"","12:05"],["2","שורה\nשנייה",""]]})";
  const Response res = post(*app, "/api/results", body);
  ASSERT_EQ(res.status, 200) << res.body;
  const fs::path file = home.output() / "חדר הסוד - תוצאות הכיתה.csv";
  EXPECT_EQ(parsed(res).at("name"), "חדר הסוד - תוצאות הכיתה.csv");
  // The file opens with a UTF-8 byte order mark, by which spreadsheet programs recognise the
  // encoding. Rows end in CR LF, while a line feed inside a cell stays as it is and puts the cell
  // in quotes. A comma or a quote does the same, and inner quotes are doubled; an empty cell is
  // written as nothing.
  EXPECT_EQ(readFile(file), "\xEF\xBB\xBF"
                            "מקום,קבוצה,זמן\r\n1,\"הנמרים, \"\"הגדולים\"\"\",12:05\r\n2,\"שורה\nשנייה\",\r\n");
  EXPECT_EQ(parsed(post(*app, "/api/results", body)).at("name"), "חדר הסוד - תוצאות הכיתה (2).csv");
  EXPECT_EQ(parsed(post(*app, "/api/results", R"({"rows":[]})")).at("name"), "חדר בריחה - תוצאות הכיתה.csv");

  // These are the shapes that are refused: no rows, a title or cell that is not text, a row that
  // is not a list, and rows that are an object. An empty list of rows is accepted, as the line
  // above shows.
  for (const char *bad : {"rows", R"({"title":"x"})", R"({"title":1,"rows":[]})", R"({"rows":[[1]]})",
                          R"({"rows":["a"]})", R"({"rows":{}})"})
    expectError(post(*app, "/api/results", bad), 400, "התוצאות לא תקינות");
}

TEST_F(FileRoutes, GameFileCarriesTheGameAndNoToken) {
  const ordered_json g{{"title", "</script> __LIVE__"}, {"stations", {{{"check", "abc"}}}}};
  ordered_json k = kit();
  // The file takes its name from the kit's title, not from the game's, which here holds markup and
  // a placeholder.
  k["title"] = "משחק: הסוד";
  const Response res = post(*app, "/api/export", kitRequest(k, g));
  ASSERT_EQ(res.status, 200) << res.body;
  const fs::path file = home.output() / "משחק הסוד - משחק.html";
  EXPECT_EQ(parsed(res).at("name"), "משחק הסוד - משחק.html");
  EXPECT_EQ(parsed(res).at("path"), file.string());
  const std::string text = readFile(file);
  EXPECT_EQ(text.find(app->token), std::string::npos);
  EXPECT_NE(text.find("const GAME = " + safeJSON(g.dump()) + ";"), std::string::npos);
  EXPECT_NE(text.find("const LIVE = \"\" !== \"\";"), std::string::npos);
  EXPECT_NE(text.find("const TOKEN = \"\";"), std::string::npos);
  EXPECT_EQ(text.find("__GAME__"), std::string::npos);
  EXPECT_EQ(modeOf(file), 0644u);
  // Apart from those three, it is the game page as served.
  std::string served = app->pages.game;
  for (size_t at; (at = served.find(app->token)) != std::string::npos;) served.erase(at, app->token.size());
  // Both placeholders are 8 characters long. __LIVE__ is filled with nothing and __GAME__ with the
  // game's JSON, hence minus 8, minus 8, plus the JSON. The game's own title contains "__LIVE__";
  // were that replaced too, the file would come out 8 characters shorter than this.
  EXPECT_EQ(text.size(), served.size() - 8 - 8 + safeJSON(g.dump()).size());
  // The stored kit and game do not change.
  EXPECT_TRUE(app->kit.empty());
  EXPECT_TRUE(app->game.empty());
  EXPECT_EQ(parsed(post(*app, "/api/export", kitRequest(k, g))).at("name"), "משחק הסוד - משחק (2).html");
}

TEST_F(FileRoutes, GameFileFailuresWriteNothing) {
  const struct {
    const char *what;
    std::string body, message;
  } cases[] = {
      {"game null", R"({"kit":)" + kit().dump() + R"(,"game":null})", "החדר לא תקין"},
      {"game too short", R"({"kit":)" + kit().dump() + R"(,"game":[1,2,3]})", "החדר לא תקין"},
      {"no stations", kitRequest(kit(0)), "הוסיפו לפחות תחנה אחת"},
      {"kit missing", R"({"game":{"title":"x","stations":[]}})", "החדר לא תקין"},
  };
  for (const auto &c : cases) expectError(post(*app, "/api/export", c.body), 400, c.message);
  // This has to be checked before makeOutputUnwritable, which needs the output path to be unused.
  EXPECT_TRUE(home.outputFiles().empty());
  makeOutputUnwritable(home);
  expectError(post(*app, "/api/export", kitRequest(kit())), 400, unwritable(home));
}

TEST_F(FileRoutes, OpenOnlyTheFolderOrWhatIsDirectlyInIt) {
  // A stand-in for the system's opener that notes what it was given.
  const fs::path log = home.root() / "opened.log";
  // The script appends its first argument as a line to the log, so the log shows both that the
  // opener ran and which path it received.
  home.script("xdg-open", "printf '%s\\n' \"$1\" >> '" + log.string() + "'\n");
  const std::string folder = home.output().string();
  const std::string parent = home.documents().string();
  // A request without a usable path opens the folder instead of failing. A path is cleaned before
  // it is judged, so "/./x/../" disappears even though x does not exist, and the file itself need
  // not exist either. A link is judged by where it leads but passed on under its own name. The
  // "2/x.pdf" row catches a comparison by bare prefix.
  const struct {
    const char *what;
    std::string body;
    std::string opened; // "" when refused
  } cases[] = {
      {"no body", "", folder},
      {"empty path", R"({"path":""})", folder},
      {"a body that cannot be read", "{path", folder},
      {"path not text", R"({"path":5})", folder},
      {"the folder", R"({"path":)" + quote(folder) + "}", folder},
      {"the folder with a slash", R"({"path":)" + quote(folder + "/") + "}", folder},
      {"a file in it", R"({"path":)" + quote(folder + "/חדר - ערכה.docx") + "}", folder + "/חדר - ערכה.docx"},
      {"a file through . and ..", R"({"path":)" + quote(folder + "/./x/../חדר.pdf") + "}", folder + "/חדר.pdf"},
      {"a file in a subfolder", R"({"path":)" + quote(folder + "/sub/חדר.pdf") + "}", ""},
      {"its parent", R"({"path":)" + quote(parent) + "}", ""},
      {"a sibling of the parent", R"({"path":)" + quote(parent + "/other.pdf") + "}", ""},
      {"an escape through ..", R"({"path":)" + quote(folder + "/../../../etc/passwd") + "}", ""},
      {"just ..", R"({"path":)" + quote(folder + "/..") + "}", ""},
      {"a folder whose name starts the same", R"({"path":)" + quote(folder + "2/x.pdf") + "}", ""},
      {"somewhere else", R"({"path":"/etc/passwd"})", ""},
      {"a relative name", R"({"path":"x.pdf"})", ""},
      {"an address", R"({"path":"https://example.com/"})", ""},
      {"a link in it to a file in it", R"({"path":)" + quote(folder + "/same.pdf") + "}", folder + "/same.pdf"},
      {"a link in it to somewhere else", R"({"path":)" + quote(folder + "/out.pdf") + "}", ""},
      {"a link in it to a folder elsewhere", R"({"path":)" + quote(folder + "/out") + "}", ""},
  };
  fs::create_directories(home.output());
  fs::create_symlink("/etc/passwd", home.output() / "out.pdf");
  fs::create_directory_symlink("/etc", home.output() / "out");
  writeFile(home.output() / "real.pdf", "%PDF");
  fs::create_symlink(home.output() / "real.pdf", home.output() / "same.pdf");
  for (const auto &c : cases) {
    // The log is cleared before each request, so what is read afterwards belongs to this case
    // alone.
    fs::remove(log);
    const Response res = post(*app, "/api/open", c.body);
    if (c.opened.empty()) {
      expectError(res, 400, "forbidden");
    } else {
      ASSERT_EQ(res.status, 200) << c.what;
      EXPECT_EQ(res.body, "true\n");
      // The opener is started, not waited for: wait for its note.
      for (int i = 0; i < 500 && readFile(log).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_EQ(readFile(log), c.opened + "\n") << c.what;
    }
  }
  EXPECT_TRUE(fs::is_directory(home.output())) << "opening makes the folder";
  // Refused targets never reach the opener, not even late.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // The table ends with refused rows and the log was removed before the last of them, so a log
  // present now could only come from a target that should have been refused.
  EXPECT_FALSE(fs::exists(log));
}

// No opener script is installed here. The reply and the making of the folder must not depend on
// one, since the opener is started and not waited for.
TEST_F(FileRoutes, OpenWithoutAnOpenerStillAnswers) {
  EXPECT_EQ(post(*app, "/api/open").body, "true\n");
  EXPECT_TRUE(fs::is_directory(home.output()));
}
