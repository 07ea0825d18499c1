// The settings file (its exact text, reading it back, damaged files) and the six settings routes.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <set>

#include "folders.h"
#include "settings.h"
#include "support.h"

using namespace hosttest;

namespace {

// Day and month carry no leading zero, hour and minute have two digits: 5.3.2025 09:07 fits,
// 05.03.2025 9:07 does not. The day is not checked against the month, so 31.2.2025 fits as well.
const std::regex kSavedForm(R"(([1-9]|[12][0-9]|3[01])\.([1-9]|1[0-2])\.\d{4} ([01]\d|2[0-3]):[0-5]\d)");
// Sixteen lower-case hexadecimal digits. The tests apply it with regex_match, so a longer text
// that merely contains such a run does not pass.
const std::regex kIdForm("[0-9a-f]{16}");

// The id and the name go through quote, but the room is pasted in as it stands. That lets a caller
// send a room that is nested too deep, broken by a NUL or over the size limit.
std::string saveBody(const std::string &id, const std::string &name, const std::string &room = R"({"title":"t"})") {
  return R"({"id":)" + quote(id) + R"(,"name":)" + quote(name) + R"(,"room":)" + room + "}";
}

// The draft as its own file holds it ("" when there is none).
std::string draftOnDisk() {
  std::string text;
  if (!fs::exists(draftPath())) return "";
  // EXPECT_TRUE records a file that does not unpack and goes on to the return. The ASSERT_ forms
  // leave the function with a bare return, so they cannot be used in a helper that returns a
  // value.
  EXPECT_TRUE(unpackDraft(readFile(draftPath()), text));
  return text;
}

// A saved room's JSON, compact, wherever it is held.
std::string bodyOf(const SavedRoom &r) {
  std::string body;
  // roomBody returns something that tests true when it fails, so EXPECT_FALSE means the body was
  // obtained. After a load the room in memory is empty and its body comes from its file, which is
  // why tests use this instead of reading r.room.
  EXPECT_FALSE(roomBody(r, body)) << r.id;
  return body;
}

// The ids of a room list, in the order given.
std::vector<std::string> ids(const json &list) {
  std::vector<std::string> out;
  // The list's order is kept as it is, because several tests compare the result with the order in
  // which rooms were added. An entry without an id makes at() throw, which fails the test.
  for (const auto &item : list) out.push_back(item.at("id").get<std::string>());
  return out;
}

// Each test gets a fixture object of its own, hence its own home and its own app with default
// settings. Tests that need a restart assign loadSettings() to app->settings instead of making a
// new app.
class SettingsRoutes : public ::testing::Test {
protected:
  // Declared before app, so it is built first and destroyed last: the app is made, used and torn
  // down while this home is in place.
  Home home;
  std::unique_ptr<App> app = makeApp(false);

  // Saves a room and returns its id.
  std::string save(const std::string &id, const std::string &name, const std::string &room = R"({"title":"t"})") {
    const Response res = post(*app, "/api/rooms/save", saveBody(id, name, room));
    EXPECT_EQ(res.status, 200) << res.body;
    // A refused save is recorded above and gives "", so the caller goes on instead of failing on a
    // missing id. The returned id is the one in the reply, which differs from the one sent when
    // that was empty or unknown.
    return res.status == 200 ? parsed(res).at("id").get<std::string>() : "";
  }
  // What the editor would be shown, taken from the app's memory. Tests set it against file() or a
  // fresh loadSettings() to see that memory and disk agree.
  json state() { return parsed(post(*app, "/api/state")); }
  std::string file() { return readFile(home.settingsFile()); }
};

} // namespace

// The arguments run year, month, day, hour, minute, while the text puts the day first: (2025, 3,
// 5, 9, 7) becomes 5.3.2025 09:07. Midnight on the first of January checks that a zero hour is
// written 00.
TEST(SettingsFile, FormatSaved) {
  EXPECT_EQ(formatSaved(2025, 3, 5, 9, 7), "5.3.2025 09:07");
  EXPECT_EQ(formatSaved(2025, 12, 31, 23, 59), "31.12.2025 23:59");
  EXPECT_EQ(formatSaved(2026, 1, 1, 0, 0), "1.1.2026 00:00");
}

// An unset room list is written as null and an empty one as [], so the file tells "no list yet"
// from "a list with nothing in it". An empty draft leaves its member out altogether, and the text
// ends at the brace without a line break.
TEST(SettingsFile, AfterTheFirstAcceptance) {
  Settings s;
  s.accepted = true;
  EXPECT_EQ(encodeSettings(s), "{\n  \"accepted\": true,\n  \"rooms\": null\n}");
  s.rooms.emplace();
  EXPECT_EQ(encodeSettings(s), "{\n  \"accepted\": true,\n  \"rooms\": []\n}");
}

TEST(SettingsFile, DraftAndRoomsAreReindentedInTheirOwnOrder) {
  Settings s;
  // The draft is raw JSON text with uneven white space and a line break between members. The
  // encoder must lay it out again without going through numbers or sorted members: 45.50 keeps its
  // last zero, "room" stays before "id", and [ ] becomes [].
  s.draft = R"({ "room" : {"title":"<b>&amp;","minutes":45.50,"stations":[{"hints":["",""]}],"e":{},"l":[ ]},
"id":"" })";
  s.rooms.emplace();
  s.rooms->push_back(
      {"0123456789abcdef", "חדר <1> & \"שלום\"", "5.3.2025 09:07", R"({"z":1,"a":[true,null],"t":"שלום"})"});
  s.rooms->push_back({"fedcba9876543210", "שני", "6.3.2025 10:00", "[]"});
  const std::string expected = R"({
  "accepted": false,
  "draft": {
    "room": {
      "title": "\u003cb\u003e\u0026amp;",
      "minutes": 45.50,
      "stations": [
        {
          "hints": [
            "",
            ""
          ]
        }
      ],
      "e": {},
      "l": []
    },
    "id": ""
  },
  "rooms": [
    {
      "id": "0123456789abcdef",
      "name": "חדר \u003c1\u003e \u0026 \"שלום\"",
      "saved": "5.3.2025 09:07",
      "room": {
        "z": 1,
        "a": [
          true,
          null
        ],
        "t": "שלום"
      }
    },
    {
      "id": "fedcba9876543210",
      "name": "שני",
      "saved": "6.3.2025 10:00",
      "room": []
    }
  ]
})";
  EXPECT_EQ(encodeSettings(s), expected);
  // And it reads back as it was, apart from white space inside the raw values.
  const Settings back = parseSettings(expected);
  EXPECT_FALSE(back.accepted);
  ASSERT_TRUE(back.rooms);
  ASSERT_EQ(back.rooms->size(), 2u);
  EXPECT_EQ((*back.rooms)[0].name, "חדר <1> & \"שלום\"");
  // Encoding what was read gives the same text again, so loading and saving without a change does
  // not alter the file or escape anything twice.
  EXPECT_EQ(encodeSettings(back), expected);
}

TEST(SettingsFile, SeparatorsAndControlCharactersInStringsStayJson) {
  Settings s;
  // The bytes E2 80 A8 are U+2028, the line separator. The literal is split before the b because b
  // is a hexadecimal digit: in one piece, the escape would run on as \xA8b.
  s.draft = "\"a\xE2\x80\xA8"
            "b\\n\xE2\x80\xA9\"";
  s.rooms.emplace();
  // \t is followed by "here", so the name holds a tab in the middle and the control character 1 at
  // its end. JSON allows neither raw inside a string.
  s.rooms->push_back({"0123456789abcdef", std::string("tab\there\x01"), "5.3.2025 09:07", "{}"});
  const std::string text = encodeSettings(s);
  EXPECT_NE(text.find(R"("draft": "a\u2028b\n\u2029")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("name": "tab\there\u0001")"), std::string::npos) << text;
  EXPECT_TRUE(isJson(text));
}

TEST(SettingsFile, ReadingWhatCanBeRead) {
  // One good entry from which the cases are built. Its first 30 bytes, used for the second room
  // that is cut off, end inside the member name "name", before the closing quote, so nothing of
  // that room can be used.
  const std::string room = R"({"id":"0123456789abcdef","name":"א","saved":"5.3.2025 09:07","room":{"title":"x"}})";
  const struct {
    const char *what;
    std::string text;
    bool damaged;
    bool accepted;
    std::string draft;
    // Unset means that no list was read, 0 that a list was read without a usable room. A null or
    // missing member and one of the wrong type give the first; a file that ends right after the
    // opening bracket gives the second.
    std::optional<size_t> rooms;
  } cases[] = {
      {"first acceptance", "{\n  \"accepted\": true,\n  \"rooms\": null\n}", false, true, "", std::nullopt},
      {"unknown members", R"({"other":1,"accepted":true})", false, true, "", std::nullopt},
      {"draft null", R"({"accepted":true,"draft":null})", false, true, "", std::nullopt},
      {"draft a number", R"({"draft":5,"rooms":[)" + room + "]}", false, false, "5", 1},
      {"empty", "", true, false, "", std::nullopt},
      {"white space only", "  \n", true, false, "", std::nullopt},
      {"not an object", "[true]", true, false, "", std::nullopt},
      {"cut inside the list", R"({"accepted": true, "rooms": [)", true, true, "", 0},
      {"cut inside the second room", R"({"accepted":true,"draft":[1],"rooms":[)" + room + "," + room.substr(0, 30),
       true, true, "[1]", 1},
      {"cut by its last byte", R"({"accepted":true,"rooms":[)" + room + "]", true, true, "", 1},
      {"NUL bytes after the end", R"({"accepted":true,"rooms":[)" + room + "]}" + std::string(8, '\0'), true, true, "",
       1},
      {"accepted of the wrong type", R"({"accepted":"yes","draft":{"a":1},"rooms":[]})", true, false, R"({"a":1})", 0},
      {"rooms of the wrong type", R"({"accepted":true,"draft":[1],"rooms":{"id":"x"}})", true, true, "[1]",
       std::nullopt},
      {"an entry that is no room", R"({"rooms":[7,)" + room + ",\"x\"]}", true, false, "", 1},
      {"a draft nested too deep", R"({"accepted":true,"draft":)" + std::string(70, '[') + std::string(70, ']') + "}",
       true, true, "", std::nullopt},
      {"a room nested too deep",
       R"({"rooms":[{"id":"a","name":"b","saved":"c","room":)" + std::string(70, '[') + std::string(70, ']') + "}," +
           room + "]}",
       true, false, "", 1},
  };
  for (const auto &c : cases) {
    // The flag starts as the opposite of what is expected, so parseSettings has to set it in both
    // directions. A flag left untouched would fail the case.
    bool damaged = !c.damaged;
    const Settings s = parseSettings(c.text, &damaged);
    EXPECT_EQ(damaged, c.damaged) << c.what;
    EXPECT_EQ(s.accepted, c.accepted) << c.what;
    EXPECT_EQ(s.draft, c.draft) << c.what;
    EXPECT_EQ(s.rooms.has_value(), c.rooms.has_value()) << c.what;
    // EXPECT_EQ above does not stop the test when just one side has a list, so both are checked
    // before either is dereferenced.
    if (s.rooms && c.rooms) {
      EXPECT_EQ(s.rooms->size(), *c.rooms) << c.what;
      // The good entry is the one with this id. In the case of the room nested too deep the
      // refused entry has the id "a", so the check shows which of the two was kept, not just that
      // one was.
      for (const SavedRoom &r : *s.rooms) EXPECT_EQ(r.id, "0123456789abcdef") << c.what;
    }
  }
}

TEST(SettingsFile, ADamagedEntryInTheMiddleDropsOnlyThatEntry) {
  Settings s;
  s.rooms.emplace();
  for (const char *id : {"aaaaaaaaaaaaaaaa", "bbbbbbbbbbbbbbbb", "cccccccccccccccc"})
    s.rooms->push_back({id, "חדר", "5.3.2025 09:07", R"({"title":"x","stations":[{"hints":["a","b"]}]})"});
  std::string text = encodeSettings(s);
  // One byte of the middle room's record goes bad (a quote lost: the string runs into the line end).
  const size_t at = text.find("\"title\"", text.find("bbbbbbbbbbbbbbbb"));
  // "title" with its quotes is seven bytes, so at + 6 is the closing quote. Without it the string
  // goes on to the quote before x, and the quote after x opens another that meets the line end.
  text.erase(at + 6, 1);
  bool damaged = false;
  // The reader has to find its footing again after the broken entry: the third room is still read,
  // though the quotes before it no longer pair up.
  const Settings back = parseSettings(text, &damaged);
  EXPECT_TRUE(damaged);
  ASSERT_TRUE(back.rooms);
  ASSERT_EQ(back.rooms->size(), 2u);
  EXPECT_EQ((*back.rooms)[0].id, "aaaaaaaaaaaaaaaa");
  EXPECT_EQ((*back.rooms)[1].id, "cccccccccccccccc");
}

TEST(SettingsFile, ADamagedMemberBeforeTheRoomsHidesNoRoom) {
  Settings s;
  s.accepted = true;
  s.draft = R"({"title":"טיוטה","stations":[{"hints":["a"]}]})";
  s.rooms.emplace();
  // The ids share fifteen letters and differ in the last character, taken from a string of twenty
  // different ones. With no id used twice, the lists can be compared as they stand, with no new
  // ids to allow for.
  for (int i = 0; i < 20; ++i)
    s.rooms->push_back({std::string(15, 'a') + "0123456789abcdefghij"[i], "חדר " + std::to_string(i), "5.3.2025 09:07",
                        R"({"title":"x"})"});
  const std::string text = encodeSettings(s);
  // "draft": with its space is 9 bytes, so this is the first byte of the draft's value. Together
  // with the next offset it depends on the encoder's layout of two spaces and a space after the
  // colon.
  const size_t draft = text.find("\"draft\": ") + 9;
  const size_t rooms = text.find(",\n  \"rooms\"");
  // Replaces the draft's value and nothing else: the accepted member before it and the comma and
  // rooms after it stay byte for byte. A room lost in a case is therefore lost through the draft's
  // damage.
  const auto withDraft = [&](const std::string &value) { return text.substr(0, draft) + value + text.substr(rooms); };
  const std::string room = R"({"id":"0123456789abcdef","name":"א","saved":"5.3.2025 09:07","room":{"title":"x"}})";
  const struct {
    const char *what;
    std::string text;
    bool damaged;
    size_t rooms;
  } cases[] = {
      {"a byte-order mark", "\xEF\xBB\xBF" + text, false, 20},
      {"a byte-order mark before white space", "\xEF\xBB\xBF\r\n" + text, false, 20},
      {"a draft missing a quote", withDraft(R"({"title:"טיוטה"})"), true, 20},
      {"a draft missing its closing brace", withDraft(R"({"title":"טיוטה")"), true, 20},
      {"a draft missing its opening brace", withDraft(R"("title":"טיוטה"})"), true, 20},
      {"a draft nested 100,000 deep", withDraft(std::string(100000, '[') + std::string(100000, ']')), true, 20},
      {"a draft opened 100,000 deep and never closed", withDraft(std::string(100000, '[')), true, 20},
      {"a member name missing its quote", text.substr(0, draft - 9) + "\"draft: " + text.substr(draft), true, 20},
      {"written by hand in one line", R"({"draft":{"a":[1,2},"rooms": [)" + room + "]}", true, 1},
      {"a damaged draft and no rooms at all", R"({"accepted":true,"draft":{"a":)", true, 0},
  };
  for (const auto &c : cases) {
    bool damaged = !c.damaged;
    const Settings back = parseSettings(c.text, &damaged);
    EXPECT_EQ(damaged, c.damaged) << c.what;
    // The accepted member stands before the damage and must survive it. The text written by hand
    // has no such member, so the second half of the condition lets it pass.
    EXPECT_TRUE(back.accepted || c.text.find("accepted") == std::string::npos) << c.what;
    EXPECT_EQ(back.rooms ? back.rooms->size() : 0u, c.rooms) << c.what;
    if (c.rooms == 20) {
      // Both sides are encoded with the same accepted value and an empty draft, so the comparison
      // covers the rooms alone: their order, ids, names, times and bodies, not just their number.
      EXPECT_EQ(encodeSettings({true, "", back.rooms, ""}), encodeSettings({true, "", s.rooms, ""})) << c.what;
    }
  }
}

// A member that cannot be used is left at its default and the entry stays: the name 7 becomes "",
// while id, time and body are kept. The second entry has no time and a null room and is still
// listed under its name.
TEST(SettingsFile, ARoomMemberOfTheWrongTypeKeepsTheOthers) {
  const Settings s = parseSettings(
      R"({"accepted":true,"rooms":[{"id":"0123456789abcdef","name":7,"saved":"5.3.2025 09:07","room":{"title":"x"}},
                                   {"id":"1111111111111111","name":"שני","room":null}]})");
  EXPECT_TRUE(s.accepted);
  ASSERT_TRUE(s.rooms);
  ASSERT_EQ(s.rooms->size(), 2u);
  EXPECT_EQ((*s.rooms)[0].id, "0123456789abcdef");
  EXPECT_EQ((*s.rooms)[0].name, "");
  EXPECT_EQ((*s.rooms)[0].saved, "5.3.2025 09:07");
  EXPECT_EQ((*s.rooms)[0].room.compact(), R"({"title":"x"})");
  EXPECT_EQ((*s.rooms)[1].name, "שני");
}

TEST(SettingsFile, LoadsFromTheConfigurationFolder) {
  Home home;
  // A Home redirects the configuration folder for as long as it lives, so loadSettings and
  // saveSettings, which take no path, work inside the test's own folder.
  EXPECT_EQ(settingsPath(), home.settingsFile().string());
  // Missing: defaults, and still no file.
  Settings s = loadSettings();
  // A missing file is the normal first start, not damage: there is no notice, and loading by
  // itself creates nothing.
  EXPECT_FALSE(s.accepted);
  EXPECT_FALSE(s.rooms);
  EXPECT_TRUE(s.notice.empty());
  EXPECT_FALSE(fs::exists(home.settingsFile()));
  // Written by us: read back whole, and kept as the last good copy.
  Settings mine;
  mine.accepted = true;
  mine.draft = R"({"room":{"title":"x"},"id":""})";
  mine.rooms.emplace();
  mine.rooms->push_back({"0123456789abcdef", "א", "5.3.2025 09:07", R"({"title":"x"})"});
  ASSERT_FALSE(saveSettings(mine));
  // The mask with perms::all leaves out set-id and sticky bits. What remains is rw-r--r--, so
  // others may read the file and only its owner may write it.
  EXPECT_EQ(fs::status(home.settingsFile()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  s = loadSettings();
  EXPECT_TRUE(s.accepted);
  EXPECT_EQ(s.draft, R"({"room":{"title":"x"},"id":""})");
  ASSERT_TRUE(s.rooms);
  ASSERT_EQ(s.rooms->size(), 1u);
  EXPECT_EQ((*s.rooms)[0].id, "0123456789abcdef");
  EXPECT_EQ((*s.rooms)[0].name, "א");
  EXPECT_EQ((*s.rooms)[0].saved, "5.3.2025 09:07");
  EXPECT_TRUE((*s.rooms)[0].room.empty()) << "read from its file only when it is opened";
  EXPECT_EQ(bodyOf((*s.rooms)[0]), R"({"title":"x"})");
  EXPECT_TRUE(s.notice.empty());
  // The load above made this copy, and it has the very bytes of the file. It is what a later start
  // falls back on when settings.json is damaged.
  EXPECT_EQ(readFile(backupPath()), readFile(home.settingsFile()));
  // Beside them nothing, not even what writes cut short left behind.
  const fs::path folder = home.settingsFile().parent_path();
  // Names that start with .riddlehall- are temporary files of writes that did not finish. A load
  // removes them from the settings folder and from the rooms folder, whatever they hold.
  writeFile(folder / ".riddlehall-Ab12Cd", std::string(1000, '{'));
  writeFile(folder / ".riddlehall-0011223344556677.tmp", "{");
  writeFile(folder / "rooms" / ".riddlehall-Xy12Zw", "{");
  s = loadSettings();
  const auto names = [](const fs::path &at) {
    std::vector<std::string> out;
    for (const auto &e : fs::directory_iterator(at)) out.push_back(e.path().filename().string());
    // A directory iterator gives names in no fixed order, so they are sorted before being compared
    // with a written list.
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(names(folder),
            (std::vector<std::string>{"draft.json.gz", "rooms", "settings.backup.json", "settings.json"}));
  // The rooms folder holds exactly the file that the index names for its one room, so neither a
  // leftover nor an unnamed room file remains.
  EXPECT_EQ(names(folder / "rooms"), std::vector<std::string>{(*s.rooms)[0].file});
}

namespace {

// What a start finds in the settings folder: every name with its bytes ("<folder>" for a folder,
// "<pipe>" for a FIFO).
std::map<std::string, std::string> folderContents(const fs::path &folder) {
  std::map<std::string, std::string> out;
  for (const auto &e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    // The kind is asked before the bytes are read: opening a FIFO for reading waits until someone
    // opens it for writing, and nobody does here, so reading it would hang the test.
    out[name] = e.is_directory() ? "<folder>" : e.is_fifo() ? "<pipe>" : readFile(e.path());
  }
  return out;
}

} // namespace

TEST(SettingsFile, ADamagedFileIsKeptAsideAndWhatCanBeSavedIsOpened) {
  const std::string room =
      R"({"id":"0123456789abcdef","name":"חדר טוב","saved":"5.3.2025 09:07","room":{"title":"x"}})";
  const std::string good = R"({"accepted":true,"rooms":[)" + room + "]}";
  // The last good copy holds a room with another id and name than the damaged file. The names
  // opened therefore tell which of the two each room came from.
  const std::string old =
      R"({"accepted":true,"rooms":[{"id":"1111111111111111","name":"מהגיבוי","saved":"1.1.2025 10:00","room":{}}]})";
  const struct {
    const char *what;
    std::string text; // the file's bytes; "<folder>" and "<pipe>" make those instead
    bool withBackup;
    std::vector<std::string> names; // the rooms opened, in storage order
  } cases[] = {
      {"cut by its last byte", good.substr(0, good.size() - 1), false, {"חדר טוב"}},
      {"cut in half", good.substr(0, good.size() / 2), false, {}},
      {"cut in half, with the last good copy", good.substr(0, good.size() / 2), true, {"מהגיבוי"}},
      {"empty", "", true, {"מהגיבוי"}},
      {"rooms of the wrong type", R"({"accepted":true,"rooms":"many"})", false, {}},
      {"NUL bytes", std::string(64, '\0'), false, {}},
      {"a folder", "<folder>", true, {"מהגיבוי"}},
      {"a pipe", "<pipe>", false, {}},
      {"damaged, and the last good copy holds another room",
       good.substr(0, good.size() - 1),
       true,
       {"מהגיבוי", "חדר טוב"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // A new home for each case, so the damaged names counted below are those of this case alone.
    Home home;
    const fs::path folder = home.settingsFile().parent_path();
    fs::create_directories(folder);
    if (c.text == "<folder>")
      fs::create_directories(home.settingsFile() / "inside");
    else if (c.text == "<pipe>")
      ASSERT_EQ(mkfifo(home.settingsFile().c_str(), 0644), 0);
    else
      writeFile(home.settingsFile(), c.text);
    if (c.withBackup) writeFile(folder / "settings.backup.json", old);
    // An earlier damaged file of the same minute is never replaced.
    const auto earlier = [&] {
      // The names that start with settings.damaged-, with their bytes. It is asked again after
      // each step, so a file that was replaced shows as a changed value and one that was added as
      // a new name.
      std::map<std::string, std::string> out;
      for (const auto &[name, bytes] : folderContents(folder))
        if (name.rfind("settings.damaged-", 0) == 0) out[name] = bytes;
      return out;
    };
    loadSettings(); // a first round, so that a damaged name is taken already
    const auto before = earlier();
    ASSERT_EQ(before.size(), 1u);
    // The first load moved the damaged file away, so the same damage is made again under the
    // original name before the second load.
    if (c.text == "<folder>")
      fs::create_directories(home.settingsFile() / "inside");
    else if (c.text == "<pipe>")
      ASSERT_EQ(mkfifo(home.settingsFile().c_str(), 0644), 0);
    else
      writeFile(home.settingsFile(), c.text);

    const Settings s = loadSettings();
    const auto after = earlier();
    // Two files, not one: the second load had to pick a name that was free, although the first one
    // had been taken a moment before.
    ASSERT_EQ(after.size(), 2u);
    for (const auto &[name, bytes] : before) EXPECT_EQ(after.at(name), bytes) << "the earlier one stays as it was";
    std::string aside;
    // The name that is there now and was not there after the first round is the one the second
    // load chose.
    for (const auto &[name, bytes] : after)
      if (!before.count(name)) aside = name;
    // For a folder or a pipe this compares the marker, which shows that the thing itself was moved
    // and not replaced by an empty file.
    EXPECT_EQ(after.at(aside), c.text) << "the damaged file keeps its bytes";
    EXPECT_FALSE(fs::exists(home.settingsFile())) << "moved, so that no write can touch it";
    // The notice gives the full path of the kept file, so the user can find it.
    EXPECT_NE(s.notice.find((folder / aside).string()), std::string::npos) << s.notice;
    EXPECT_EQ(s.notice.rfind("קובץ ההגדרות נפגע", 0), 0u) << s.notice;
    std::vector<std::string> names;
    if (s.rooms)
      for (const SavedRoom &r : *s.rooms) names.push_back(r.name);
    // The order counts too. When the last good copy and the damaged file each give a room, those
    // of the copy come first and the one found only in the damaged file follows.
    EXPECT_EQ(names, c.names);

    // The first change writes a fresh file and leaves the kept one alone.
    Settings next = s;
    next.accepted = true;
    ASSERT_FALSE(saveSettings(next));
    EXPECT_EQ(earlier(), after);
    // Set to true beforehand, so the check passes only if parseSettings clears it for the fresh
    // file.
    bool damaged = true;
    (void)parseSettings(readFile(home.settingsFile()), &damaged);
    EXPECT_FALSE(damaged);
  }
}

TEST(SettingsFile, AFileThatCanBeNeitherReadNorMovedIsNeverWrittenOver) {
  // Root reads and writes regardless of permission bits, so the state this test needs could not be
  // produced.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not hold for root";
  Home home;
  const fs::path folder = home.settingsFile().parent_path();
  writeFile(home.settingsFile(), R"({"accepted":true,"rooms":[]})");
  // The file cannot be read, and with the folder lacking write permission, set next, it cannot be
  // renamed either. Moving a file changes its folder, so both are needed to block both ways.
  fs::permissions(home.settingsFile(), fs::perms::none);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  Settings s = loadSettings();
  EXPECT_NE(s.notice.find(home.settingsFile().string()), std::string::npos) << s.notice;
  s.accepted = true;
  // saveSettings returns something that tests true when it fails. It must refuse here, as the
  // bytes it could not read may be the user's rooms.
  EXPECT_TRUE(saveSettings(s)) << "refused, not written over";
  fs::permissions(folder, fs::perms::owner_all);
  fs::permissions(home.settingsFile(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(readFile(home.settingsFile()), R"({"accepted":true,"rooms":[]})");
  // Once it can be moved, the next write moves it aside first.
  ASSERT_FALSE(saveSettings(s));
  // By now the file is readable again and valid, yet it is still moved aside and not replaced: the
  // load never read it, so the settings being saved do not contain what it holds.
  bool kept = false;
  for (const auto &[name, bytes] : folderContents(folder))
    kept = kept || (name.rfind("settings.damaged-", 0) == 0 && bytes == R"({"accepted":true,"rooms":[]})");
  EXPECT_TRUE(kept);
}

TEST_F(SettingsRoutes, FirstRunStateAndAcceptance) {
  // The whole reply is compared, with its member order and final line break. A first run has
  // neither a draft nor a list in memory, and the reply gives null for the one and [] for the
  // other.
  EXPECT_EQ(post(*app, "/api/state").body,
            "{\"accepted\":false,\"draft\":null,\"folder\":" + quote(home.output().string()) + ",\"rooms\":[]}\n");
  EXPECT_FALSE(fs::exists(home.settingsFile())) << "no file until the first change";
  EXPECT_FALSE(fs::exists(home.output())) << "the folder is only named, not made";

  const Response res = post(*app, "/api/accept");
  EXPECT_EQ(res.body, "true\n");
  // Accepting does not create a list: the file says null, although the state reply shows the same
  // situation as [].
  EXPECT_EQ(file(), "{\n  \"accepted\": true,\n  \"rooms\": null\n}");
  EXPECT_TRUE(state().at("accepted").get<bool>());
}

TEST_F(SettingsRoutes, TheOutputFolderFollowsTheUsersDocumentsFolder) {
  writeFile(home.root() / "config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  // The app was made before user-dirs.dirs was written, so the folder has to be looked up when the
  // state is asked for. $HOME in that file stands for the test's root, which puts the output
  // folder under root/Papers.
  EXPECT_EQ(state().at("folder").get<std::string>(), (home.root() / "Papers" / "חדרי בריחה").string());
}

TEST_F(SettingsRoutes, DraftsAreAnyJsonValueUpToTheLimit) {
  // Reading stops at the end of the first JSON value, so the words after the closing brace are
  // accepted and dropped.
  ASSERT_EQ(post(*app, "/api/draft", R"({"room":{"title":"<x>"},"id":""} trailing bytes are never read)").status, 200);
  EXPECT_EQ(state().at("draft"), json::parse(R"({"room":{"title":"<x>"},"id":""})"));
  EXPECT_EQ(post(*app, "/api/state").body.find("<x>"), std::string::npos) << "escaped in the reply";
  EXPECT_EQ(draftOnDisk(), R"({"room":{"title":"\u003cx\u003e"},"id":""})");

  // The draft route asks for no particular shape. Even false is kept as a value and is not
  // mistaken for having no draft.
  for (const std::string value : {R"("just text")", "12.5", "[1,2]", "false"}) {
    ASSERT_EQ(post(*app, "/api/draft", value).status, 200) << value;
    EXPECT_EQ(state().at("draft"), json::parse(value));
  }

  // Exactly 1048576 bytes pass; one more is refused and the previous draft stays.
  const auto draftOf = [](size_t bytes) {
    // Fills the story with as many x as are missing, so the whole body, not the story, has exactly
    // the asked number of bytes.
    const std::string head = R"({"room":{"story":")", tail = R"("},"id":""})";
    return head + std::string(bytes - head.size() - tail.size(), 'x') + tail;
  };
  const std::string exact = draftOf(1048576);
  ASSERT_EQ(exact.size(), 1048576u);
  ASSERT_EQ(post(*app, "/api/draft", exact).status, 200);
  // Compared inside EXPECT_TRUE, so that a failure does not print two values of a megabyte each,
  // as EXPECT_EQ would.
  EXPECT_TRUE(state().at("draft") == json::parse(exact));
  const std::string before = file();
  for (const std::string &bad :
       {draftOf(1048577), std::string(""), std::string("   "), std::string("{\"a\":"), std::string("nonsense")}) {
    const Response res = post(*app, "/api/draft", bad);
    EXPECT_EQ(res.status, 400) << bad.substr(0, 20);
    // More than one byte means more than the final line break: the refusal carries a text. Its
    // wording is the decoder's, so it is not fixed here.
    EXPECT_GT(res.body.size(), 1u) << "the decoder's own description";
    EXPECT_TRUE(state().at("draft") == json::parse(exact));
  }
  // file() is the index and holds no draft, so this shows that refusals left the index alone. That
  // the draft itself stayed is checked through the state after each refusal.
  EXPECT_TRUE(file() == before);
}

TEST_F(SettingsRoutes, StoredJsonIsWholeAndShallow) {
  ASSERT_EQ(post(*app, "/api/draft", R"({"id":"first"})").status, 200);
  const std::string before = file();
  // The limit lies between these two: 64 brackets inside each other are accepted at the end of the
  // drafts, 65 are refused for drafts and for rooms.
  const std::string deep64 = std::string(64, '[') + std::string(64, ']'),
                    deep65 = std::string(65, '[') + std::string(65, ']');
  // A value that goes on after a NUL byte, or nests too deep, is refused and changes nothing.
  const struct {
    const char *what;
    // Bodies with a NUL are built with an explicit length, since a string made from a plain
    // literal ends at its first NUL and would test something shorter.
    std::string body;
    std::string message; // "" for the decoder's own description
  } refused[] = {
      {"a NUL inside a word", std::string("tr\0ue", 5), ""},
      {"NUL inside a string", std::string("\"a\0b\"", 5), ""},
      {"65 levels", deep65, "החדר לא תקין: יש בו יותר מ-64 רמות קינון"},
      {"500 levels in a room", R"({"room":)" + std::string(500, '[') + std::string(500, ']') + "}",
       "החדר לא תקין: יש בו יותר מ-64 רמות קינון"},
  };
  for (const auto &c : refused) {
    const Response res = post(*app, "/api/draft", c.body);
    EXPECT_EQ(res.status, 400) << c.what;
    if (!c.message.empty())
      expectError(res, 400, c.message);
    else
      EXPECT_GT(res.body.size(), 1u) << c.what;
  }
  EXPECT_EQ(file(), before);
  EXPECT_EQ(state().at("draft"), json::parse(R"({"id":"first"})"));
  // A NUL after a whole value ends the body's first value: only that value is kept, never the rest.
  for (const std::string &body : {std::string("{\"id\":\"x\"}\0garbage", 18), std::string("1\0{\"x\":1}", 9)}) {
    ASSERT_EQ(post(*app, "/api/draft", body).status, 200);
    // c_str() read as a C string ends at the NUL, so the expected value is what stands before it:
    // {"id":"x"} for the first body and 1 for the second.
    EXPECT_EQ(state().at("draft"), json::parse(body.c_str()));
    EXPECT_TRUE(isJson(file()));
    EXPECT_EQ(file().find('\0'), std::string::npos);
  }
  ASSERT_EQ(post(*app, "/api/draft", deep64).status, 200);

  // Rooms the same.
  expectError(post(*app, "/api/rooms/save", saveBody("", "עמוק", deep65)), 400,
              "החדר לא תקין: יש בו יותר מ-64 רמות קינון");
  // In a room the NUL stands before the closing brace, so no whole value precedes it and the body
  // is refused. In the drafts above, a whole value came first.
  expectError(post(*app, "/api/rooms/save", saveBody("", "אפס", std::string("{\"a\":1\0}", 8))), 400, "החדר לא תקין");
  EXPECT_TRUE(state().at("rooms").empty());
}

TEST_F(SettingsRoutes, TheStateCarriesTheNoticeOfADamagedFile) {
  // The text stops after its first room, without the bracket and the brace that close the list and
  // the object. It counts as damaged, yet the acceptance and the room can be read.
  writeFile(home.settingsFile(),
            R"({"accepted":true,"rooms":[{"id":"0123456789abcdef","name":"א","saved":"","room":{}})");
  // What a start does: the loaded settings, notice included, become the ones the routes work on.
  app->settings = loadSettings();
  const json s = state();
  EXPECT_TRUE(s.at("accepted").get<bool>());
  EXPECT_EQ(s.at("rooms").size(), 1u);
  const std::string notice = s.at("notice").get<std::string>();
  EXPECT_NE(notice.find(home.settingsFile().parent_path().string() + "/settings.damaged-"), std::string::npos)
      << notice;
  // Members in byte order; no notice member when all was well.
  const std::string body = post(*app, "/api/state").body;
  EXPECT_LT(body.find("\"folder\":"), body.find("\"notice\":"));
  EXPECT_LT(body.find("\"notice\":"), body.find("\"rooms\":"));
  // The notice comes from memory at each request. Once it is empty the member is left out
  // altogether, not sent as "".
  app->settings.notice.clear();
  EXPECT_EQ(post(*app, "/api/state").body.find("notice"), std::string::npos);
}

TEST_F(SettingsRoutes, RoomsAreListedAddedLastFirst) {
  const std::string first = save("", "ראשון"), second = save("", "שני"), third = save("", "שלישי");
  // The three were sent with an empty id, so each id was made by the app.
  for (const auto &id : {first, second, third}) EXPECT_TRUE(std::regex_match(id, kIdForm)) << id;
  EXPECT_EQ(ids(state().at("rooms")), (std::vector<std::string>{third, second, first}));

  // Saving the first again keeps its place and its id, and gives it a new time.
  app->settings.rooms->front().saved = "1.1.2000 00:00";
  const Response again = post(*app, "/api/rooms/save", saveBody(first, "ראשון מחדש", R"({"title":"new"})"));
  ASSERT_EQ(again.status, 200);
  const json reply = parsed(again);
  EXPECT_EQ(again.body.substr(0, 7), "{\"id\":\"") << "members in the order id, rooms";
  EXPECT_EQ(reply.at("id"), first);
  EXPECT_EQ(ids(reply.at("rooms")), (std::vector<std::string>{third, second, first}));
  // The list runs from the last added to the first, so the oldest of three is at index 2. Saving
  // it again must not move it to the front.
  const json listed = reply.at("rooms")[2];
  EXPECT_EQ(listed.at("name"), "ראשון מחדש");
  // The time is exact to the minute, so two saves in one test would usually show the same one. It
  // was set back to the year 2000 before the second save to make the renewal visible.
  EXPECT_NE(listed.at("saved"), "1.1.2000 00:00");
  EXPECT_TRUE(std::regex_match(listed.at("saved").get<std::string>(), kSavedForm)) << listed.at("saved");
  EXPECT_EQ(listed.size(), 3u) << "a list entry is id, name, saved";

  // An id that is not stored makes a new room with a new id.
  const std::string fourth = save("0000000000000000", "רביעי");
  // The caller cannot choose an id: one that no room has is replaced, not taken over.
  EXPECT_NE(fourth, "0000000000000000");
  EXPECT_EQ(ids(state().at("rooms")), (std::vector<std::string>{fourth, third, second, first}));

  // The file holds them oldest first, and a restart reads the same list.
  const Settings back = loadSettings();
  ASSERT_TRUE(back.rooms);
  ASSERT_EQ(back.rooms->size(), 4u);
  EXPECT_EQ((*back.rooms)[0].id, first);
  // The restart gives the body of the second save. Of the room's two versions, the later one is
  // what its place in the index leads to.
  EXPECT_EQ(bodyOf((*back.rooms)[0]), R"({"title":"new"})");
  EXPECT_EQ((*back.rooms)[3].id, fourth);
  // One file a room: the file of the first save went when the room was saved again.
  std::set<std::string> files;
  for (const auto &e : fs::directory_iterator(home.settingsFile().parent_path() / "rooms"))
    files.insert(e.path().filename().string());
  std::set<std::string> named;
  for (const SavedRoom &r : *back.rooms) named.insert(r.file);
  // Compared as sets, in both directions: a file that no room names and a room whose file is
  // missing would each fail.
  EXPECT_EQ(files, named);
}

TEST_F(SettingsRoutes, RoomNames) {
  const struct {
    const char *what;
    std::string name;
    // White space is taken off both ends before the length is counted, so 80 letters inside spaces
    // pass and 81 letters do not. A name with nothing left is refused with the same message as one
    // that is too long.
    std::string stored; // "" when refused
  } cases[] = {
      {"80 Hebrew letters", letters(80), letters(80)},
      {"81 Hebrew letters", letters(81), ""},
      {"80 letters inside spaces", "  " + letters(80) + " \t", letters(80)},
      {"only spaces", "     ", ""},
      {"white space of every kind", " \t\r\n\v\f ", ""},
      {"only no-break and wide spaces", "\u00a0\u2003\u3000", ""},
      {"Unicode spaces around", "\u2003שם\u00a0", "שם"},
      {"empty", "", ""},
      {"surrounding spaces", "  חדר הבריחה שלנו \n", "חדר הבריחה שלנו"},
      {"markup", "<b>&", "<b>&"},
  };
  for (const auto &c : cases) {
    const Response res = post(*app, "/api/rooms/save", saveBody("", c.name));
    if (c.stored.empty()) {
      expectError(res, 400, "תנו שם לחדר");
    } else {
      ASSERT_EQ(res.status, 200) << c.what;
      // Accepted names pile up from case to case, and the room just saved is at index 0 because
      // the list starts with the last one added.
      EXPECT_EQ(parsed(res).at("rooms")[0].at("name"), c.stored) << c.what;
    }
  }
  // The name is stored as typed and escaped on the way out, in the reply and in the file alike.
  EXPECT_EQ(post(*app, "/api/rooms/save", saveBody("", "<b>&")).body.find("<b>"), std::string::npos);
  EXPECT_NE(file().find("\"name\": \"\\u003cb\\u003e\\u0026\""), std::string::npos);
}

TEST_F(SettingsRoutes, UnusableSaveBodies) {
  const struct {
    const char *what;
    std::string body;
    // A body with a room but no name gets the request for a name. The other bodies, including one
    // with a name and no room, get the general message that the room is not valid.
    std::string message;
  } cases[] = {
      {"not JSON", "room please", "החדר לא תקין"},
      {"empty", "", "החדר לא תקין"},
      {"an array", "[]", "החדר לא תקין"},
      {"no room", R"({"name":"שם"})", "החדר לא תקין"},
      {"name not text", R"({"name":5,"room":{}})", "החדר לא תקין"},
      {"id not text", R"({"id":7,"name":"שם","room":{}})", "החדר לא תקין"},
      {"over the limit", saveBody("", "שם", "\"" + std::string(1048576, 'x') + "\""), "החדר לא תקין"},
      {"no name", R"({"room":{}})", "תנו שם לחדר"},
  };
  for (const auto &c : cases) {
    const Response res = post(*app, "/api/rooms/save", c.body);
    EXPECT_EQ(res.status, 400) << c.what;
    // The whole body is the message and one line break, so the editor can show it as it is.
    EXPECT_EQ(res.body, c.message + "\n") << c.what;
  }
  EXPECT_FALSE(fs::exists(home.settingsFile())) << "nothing changed, nothing written";
  EXPECT_TRUE(state().at("rooms").empty());
}

TEST_F(SettingsRoutes, TwoHundredRoomsAtMost) {
  std::vector<std::string> saved;
  for (int i = 0; i < 200; ++i) saved.push_back(save("", "חדר " + std::to_string(i)));
  const std::string before = file();
  expectError(post(*app, "/api/rooms/save", saveBody("", "עוד אחד")), 400, "אפשר לשמור עד 200 חדרים. מחקו חדר ישן.");
  // An id that no room has would add a room, so it meets the limit just like an empty id. Sending
  // an id is no way round the 200.
  expectError(post(*app, "/api/rooms/save", saveBody("ffffffffffffffff", "עוד אחד")), 400,
              "אפשר לשמור עד 200 חדרים. מחקו חדר ישן.");
  EXPECT_EQ(file(), before);
  EXPECT_EQ(state().at("rooms").size(), 200u);

  // One of the 200 can still be saved again, in its place.
  ASSERT_EQ(save(saved[57], "שם חדש"), saved[57]);
  const json list = state().at("rooms");
  EXPECT_EQ(list.size(), 200u);
  // saved runs from the oldest and the list from the newest, so the room at saved[57] is at 199 -
  // 57 = 142.
  EXPECT_EQ(list[199 - 57].at("name"), "שם חדש");

  // After a delete there is room for one more.
  ASSERT_EQ(post(*app, "/api/rooms/delete", R"({"id":")" + saved[0] + "\"}").status, 200);
  // 199 rooms were left after the delete, so this one is the 200th again. save returns "" when
  // refused, which makes a non-empty id the proof.
  EXPECT_FALSE(save("", "עכשיו יש מקום").empty());
}

TEST_F(SettingsRoutes, GetAnswersTheWholeRecordInItsOwnOrder) {
  const std::string id = save("", "חדר <1>", R"({ "title" : "x<y", "stations":[ {"type":"question"} ] })");
  const Response res = post(*app, "/api/rooms/get", R"({"id":")" + id + "\"}");
  ASSERT_EQ(res.status, 200);
  // The time depends on the clock, so it is taken from the stored room. The rest of the reply can
  // then be compared byte for byte.
  const std::string saved = app->settings.rooms->front().saved;
  // The room keeps its own member order but loses the white space it was sent with, and its < is
  // escaped although it was stored as raw text.
  EXPECT_EQ(res.body, "{\"id\":\"" + id + "\",\"name\":\"חדר \\u003c1\\u003e\",\"saved\":\"" + saved +
                          "\",\"room\":{\"title\":\"x\\u003cy\",\"stations\":[{\"type\":\"question\"}]}}\n");

  // The last body names a room that exists, but 1024 spaces stand before its closing brace. It is
  // longer than this route reads, so it is answered like an id that is not there.
  for (const std::string &body :
       std::vector<std::string>{R"({"id":"0123456789abcdef"})", R"({"id":""})", "{}", "nonsense", "", R"({"id":5})",
                                "{\"id\":\"" + id + "\"" + std::string(1024, ' ') + "}"})
    expectError(post(*app, "/api/rooms/get", body), 400, "החדר לא נמצא");
}

TEST_F(SettingsRoutes, DeleteKeepsTheOrderOfTheOthers) {
  const std::string a = save("", "א"), b = save("", "ב"), c = save("", "ג");
  Response res = post(*app, "/api/rooms/delete", R"({"id":")" + b + "\"}");
  ASSERT_EQ(res.status, 200);
  EXPECT_EQ(res.body.substr(0, 10), "{\"rooms\":[");
  EXPECT_EQ(ids(parsed(res).at("rooms")), (std::vector<std::string>{c, a}));

  // An id that is not stored, or a body that cannot be read, removes nothing and still answers.
  for (const std::string body : {R"({"id":"0123456789abcdef"})", "nonsense", ""}) {
    // Deleting is safe to repeat: a second request for a room already gone gets the current list,
    // not an error.
    res = post(*app, "/api/rooms/delete", body);
    ASSERT_EQ(res.status, 200) << body;
    EXPECT_EQ(ids(parsed(res).at("rooms")), (std::vector<std::string>{c, a}));
  }
  ASSERT_EQ(post(*app, "/api/rooms/delete", R"({"id":")" + a + "\"}").status, 200);
  ASSERT_EQ(post(*app, "/api/rooms/delete", R"({"id":")" + c + "\"}").status, 200);
  // After the last delete the list is empty but still set, so the file says [] and not the null of
  // a list that was never made.
  EXPECT_EQ(file(), "{\n  \"accepted\": false,\n  \"rooms\": []\n}");
  EXPECT_TRUE(state().at("rooms").empty());
  expectError(post(*app, "/api/rooms/get", R"({"id":")" + a + "\"}"), 400, "החדר לא נמצא");
}

TEST_F(SettingsRoutes, AFailedWriteChangesNothingAndSaysWhy) {
  const std::string kept = save("", "נשמר");
  ASSERT_EQ(post(*app, "/api/draft", R"({"id":"before"})").status, 200);
  const std::string before = file();
  // The settings folder's name is taken by a file, so no write can succeed.
  fs::rename(home.settingsFile().parent_path(), home.root() / "aside");
  // A plain file now has the folder's name, so the folder can neither be entered nor created.
  // Unlike taking away permissions, this also stops a test run as root.
  writeFile(home.settingsFile().parent_path(), "in the way");
  // The reason shared by the messages, with the folder's path in it. Each case adds in front of it
  // what was not saved or not deleted.
  const std::string why = " כי המחשב לא הצליח לכתוב בתיקייה " + home.settingsFile().parent_path().string() +
                          ": בדקו שהכונן מחובר ושיש בו מקום, ונסו שוב.";
  const struct {
    const char *path;
    std::string body, subject;
  } cases[] = {
      {"/api/accept", "{}", "אישור התנאים לא נשמר"},
      {"/api/draft", R"({"id":"after"})", "השינויים האחרונים לא נשמרו"},
      {"/api/rooms/save", saveBody("", "חדש"), "החדר לא נשמר"},
      {"/api/rooms/save", saveBody(kept, "שם אחר"), "החדר לא נשמר"},
      {"/api/rooms/delete", R"({"id":")" + kept + "\"}", "החדר לא נמחק"},
  };
  for (const auto &c : cases) {
    expectError(post(*app, c.path, c.body), 400, c.subject + why);
    // What the editor is shown is what the file holds.
    const json s = state();
    // These values come from memory. A route that changed the settings and then failed to write
    // has to put them back, or the editor would show something a restart loses.
    EXPECT_FALSE(s.at("accepted").get<bool>()) << c.path;
    EXPECT_EQ(s.at("draft"), json({{"id", "before"}})) << c.path;
    ASSERT_EQ(s.at("rooms").size(), 1u) << c.path;
    EXPECT_EQ(s.at("rooms")[0].at("name"), "נשמר") << c.path;
  }

  // Once the way is clear, the next change writes itself and nothing of the failed ones.
  fs::remove(home.settingsFile().parent_path());
  fs::rename(home.root() / "aside", home.settingsFile().parent_path());
  // Moved back, the index is as it was before the five refused requests.
  EXPECT_EQ(file(), before);
  ASSERT_EQ(post(*app, "/api/draft", R"({"id":"d"})").status, 200);
  const Settings back = loadSettings();
  // The draft is the only change that got through. Had a refused acceptance or rename stayed
  // behind in memory, this successful write could have carried it to disk.
  EXPECT_FALSE(back.accepted);
  EXPECT_EQ(back.draft, R"({"id":"d"})");
  ASSERT_TRUE(back.rooms);
  ASSERT_EQ(back.rooms->size(), 1u);
  EXPECT_EQ(back.rooms->front().name, "נשמר");
}

TEST_F(SettingsRoutes, RoomsSharingAnIdAreToldApartAtLoad) {
  // A file merged by hand: the same id twice (and once more among three), and a room with none.
  const auto entry = [](const std::string &id, const std::string &name) {
    // The body's title repeats the name, so a body can be matched to its room even where ids are
    // shared.
    return R"({"id":)" + quote(id) + R"(,"name":)" + quote(name) + R"(,"saved":"5.3.2025 09:07","room":{"title":)" +
           quote(name) + "}}";
  };
  const std::string a = "aaaaaaaaaaaaaaaa", b = "bbbbbbbbbbbbbbbb";
  writeFile(home.settingsFile(), R"({"accepted":true,"rooms":[)" + entry(a, "ראשון") + "," + entry(b, "שני") + "," +
                                     entry(a, "שלישי") + "," + entry(a, "רביעי") + "," + entry("", "חמישי") + "]}");
  app->settings = loadSettings();
  const json list = state().at("rooms"); // added last first
  ASSERT_EQ(list.size(), 5u);
  std::vector<std::string> seen = ids(list);
  // The list is newest first, so index 4 is the first room in the file. The later ones with the
  // same id get new ones, and so does the room whose id was empty.
  EXPECT_EQ(seen[4], a) << "the first keeps its id";
  EXPECT_EQ(seen[3], b);
  for (const std::string &id : seen) EXPECT_TRUE(std::regex_match(id, kIdForm)) << id;
  // Sorting brings equal ids next to each other, which std::unique needs in order to find them. It
  // comes last because it destroys the order that the checks above rely on.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end()) << "every id its own";

  // Saving one and deleting another touch only that one.
  const std::string third = list[2].at("id").get<std::string>();
  // Index 2 of five, newest first, is the third room of the file, one of those that shared the
  // first room's id. Index 1, deleted next, is the fourth. The first room must come through both
  // unharmed.
  ASSERT_EQ(save(third, "שלישי שונה"), third);
  ASSERT_EQ(post(*app, "/api/rooms/delete", R"({"id":")" + list[1].at("id").get<std::string>() + "\"}").status, 200);
  const json after = state().at("rooms");
  std::vector<std::string> names;
  for (const auto &r : after) names.push_back(r.at("name").get<std::string>());
  EXPECT_EQ(names, (std::vector<std::string>{"חמישי", "שלישי שונה", "שני", "ראשון"}));
  const Settings back = loadSettings();
  ASSERT_TRUE(back.rooms);
  EXPECT_EQ(back.rooms->size(), 4u);
  EXPECT_EQ(back.rooms->front().name, "ראשון");
  EXPECT_EQ(bodyOf(back.rooms->front()), R"({"title":"ראשון"})");

  // The same in an index that names room files: the ids told apart at load are the ones the next
  // start reads, even when the first change is only an autosave.
  std::string index = file();
  // after is newest first, so index 3 is the oldest room and index 0 the newest. Giving the newest
  // the oldest one's id in the text of the index makes a new pair that shares an id.
  const std::string kept = after[3].at("id").get<std::string>(), twice = after[0].at("id").get<std::string>();
  const std::string was = "\"id\": \"" + twice + "\"";
  index.replace(index.find(was), was.size(), "\"id\": \"" + kept + "\"");
  writeFile(home.settingsFile(), index);
  app->settings = loadSettings();
  const std::vector<std::string> told = ids(state().at("rooms"));
  EXPECT_EQ(std::set<std::string>(told.begin(), told.end()).size(), 4u);
  ASSERT_EQ(post(*app, "/api/draft", R"({"id":""})").status, 200);
  app->settings = loadSettings();
  // An autosave normally leaves the index alone. After ids were changed at load it has to write
  // them as well, otherwise the next start would make up other ones and the editor's ids would
  // match no room.
  EXPECT_EQ(ids(state().at("rooms")), told);
}

namespace {

// The bytes and the inode of every file under the settings folder: a file written again (renamed
// into place) has a new inode even when its bytes are the same.
std::map<std::string, std::pair<ino_t, std::string>> filesOnDisk(const fs::path &folder) {
  std::map<std::string, std::pair<ino_t, std::string>> out;
  for (const auto &e : fs::recursive_directory_iterator(folder)) {
    // The recursive walk also yields the rooms folder itself, which has no bytes to read. Its
    // files are kept under their relative path, such as rooms/ and the file name.
    if (!e.is_regular_file()) continue;
    struct stat st {};
    stat(e.path().c_str(), &st);
    out[fs::relative(e.path(), folder).string()] = {st.st_ino, readFile(e.path())};
  }
  return out;
}

// What changed between two looks at the folder: "+name", "-name" and "~name" (written again).
std::vector<std::string> changes(const std::map<std::string, std::pair<ino_t, std::string>> &before,
                                 const std::map<std::string, std::pair<ino_t, std::string>> &after) {
  std::vector<std::string> out;
  // A room file by its folder only: its name has a random part.
  const auto shown = [](const std::string &name) {
    // "rooms/" followed by a random name is cut to "rooms/", while settings.json, which has no
    // slash, stays whole. The expected lists can then be written down in advance.
    return name.find('/') == std::string::npos ? name : name.substr(0, name.find('/') + 1);
  };
  for (const auto &[name, file] : after)
    if (!before.count(name))
      out.push_back("+" + shown(name));
    else if (before.at(name) != file)
      out.push_back("~" + name);
  for (const auto &[name, file] : before)
    if (!after.count(name)) out.push_back("-" + shown(name));
  // In byte order + comes before - and - before ~, so the expected lists are written in that
  // order.
  std::sort(out.begin(), out.end());
  return out;
}

} // namespace

TEST_F(SettingsRoutes, AFileOfOnePieceOpensAsItWasAndTheFirstChangeGivesEachRoomAFileOfItsOwn) {
  // As the program wrote it while the draft and every room were kept inside settings.json.
  const std::string old = readFile(RIDDLEHALL_SOURCE_DIR "/tests/host/fixtures/settings-one-file.json");
  const json oldJson = json::parse(old);
  writeFile(home.settingsFile(), old);
  app->settings = loadSettings();
  const auto expectAsItWas = [&](const char *when) {
    SCOPED_TRACE(when);
    const json s = state();
    EXPECT_TRUE(s.at("accepted").get<bool>());
    EXPECT_FALSE(s.contains("notice"));
    ASSERT_EQ(s.at("rooms").size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      // The file holds the rooms oldest first and the state shows them newest first, so entry i of
      // three belongs to entry 2 - i of the file.
      const json &stored = oldJson.at("rooms")[2 - i];
      EXPECT_EQ(s.at("rooms")[i],
                json({{"id", stored.at("id")}, {"name", stored.at("name")}, {"saved", stored.at("saved")}}));
      const Response got = post(*app, "/api/rooms/get", R"({"id":)" + stored.at("id").dump() + "}");
      ASSERT_EQ(got.status, 200) << got.body;
      // The record is compared as a whole with the one in the old file, so nothing of it may be
      // lost or added when its body moves to another place.
      EXPECT_EQ(parsed(got), stored);
      EXPECT_EQ(got.body.find('<'), std::string::npos) << "escaped as before";
      // The middle room is the one with 60.5, and its first "minutes" must be spelled that way. In
      // the other two that spelling must not occur.
      EXPECT_EQ(got.body.find("\"minutes\":60.5,"), i == 1 ? got.body.find("\"minutes\"") : std::string::npos)
          << "numbers as written";
    }
  };
  expectAsItWas("read as it is");
  EXPECT_EQ(state().at("draft"), oldJson.at("draft"));
  EXPECT_EQ(file(), old) << "nothing written at start";

  // The first change, an autosave, moves the rooms and the draft out of the index.
  const fs::path folder = home.settingsFile().parent_path();
  ASSERT_EQ(post(*app, "/api/draft", R"({"room":{"title":"חדש"},"id":""})").status, 200);
  expectAsItWas("after the first change");
  const json index = json::parse(file());
  // In the new layout the index has no bodies. A room's entry names its file in "file", and the
  // draft has a file of its own.
  EXPECT_FALSE(index.contains("draft"));
  for (const json &r : index.at("rooms")) {
    EXPECT_FALSE(r.contains("room"));
    EXPECT_TRUE(fs::is_regular_file(folder / "rooms" / r.at("file").get<std::string>())) << r;
  }
  EXPECT_EQ(draftOnDisk(), R"({"room":{"title":"חדש"},"id":""})");
  // And a restart reads the new layout the same way.
  app->settings = loadSettings();
  expectAsItWas("after a restart");
  EXPECT_TRUE(app->settings.notice.empty()) << app->settings.notice;
  EXPECT_EQ(state().at("draft"), json::parse(R"({"room":{"title":"חדש"},"id":""})"));

  // Until a start reads the new index whole, the last good copy is still the file of one piece: an
  // index damaged now takes each room from its file, the newest, not from that copy.
  writeFile(home.settingsFile(), old);
  // Without the room files the next start has nothing but the file of one piece to go by, as on
  // the first start.
  fs::remove_all(folder / "rooms");
  app->settings = loadSettings();
  ASSERT_EQ(readFile(backupPath()), old);
  const std::string first = oldJson.at("rooms")[0].at("id").get<std::string>();
  // This save also moves every room into its own file. No load follows before the damage, so the
  // last good copy still has the first room's old name and body.
  ASSERT_EQ(post(*app, "/api/rooms/save", saveBody(first, "חדש יותר", R"({"title":"חדש יותר"})")).status, 200);
  // Forty bytes are too few for even one whole room record, so the rooms have to come from
  // elsewhere.
  writeFile(home.settingsFile(), file().substr(0, 40));
  app->settings = loadSettings();
  EXPECT_EQ(state().at("rooms").size(), 3u);
  const json got = parsed(post(*app, "/api/rooms/get", R"({"id":")" + first + "\"}"));
  EXPECT_EQ(got.at("name"), "חדש יותר");
  EXPECT_EQ(got.at("room"), json({{"title", "חדש יותר"}}));
}

TEST_F(SettingsRoutes, AChangeWritesOnlyWhatItChanged) {
  const std::string a = save("", "א"), b = save("", "ב", R"({"title":"ב"})");
  ASSERT_EQ(post(*app, "/api/draft", R"({"id":"first"})").status, 200);
  const fs::path folder = home.settingsFile().parent_path();
  const auto fileOf = [&](const std::string &id) {
    // Gives the path in the form filesOnDisk uses for its keys, and "" for an id that is not
    // stored.
    for (const SavedRoom &r : *app->settings.rooms)
      if (r.id == id) return "rooms/" + r.file;
    return std::string();
  };
  const struct {
    const char *what;
    // The steps run in this order on the same app, and each builds on those before it. Sending the
    // second draft again or accepting again writes nothing, because the values are already stored.
    std::string path, body;
    std::function<std::vector<std::string>()> expected; // asked before the change
  } steps[] = {
      {"an autosave", "/api/draft", R"({"id":"second"})", [] { return std::vector<std::string>{"~draft.json.gz"}; }},
      {"the same draft again", "/api/draft", R"({"id":"second"})", [] { return std::vector<std::string>{}; }},
      {"a new room", "/api/rooms/save", saveBody("", "ג"),
       [] {
         return std::vector<std::string>{"+rooms/", "~settings.json"};
       }},
      {"a room saved again", "/api/rooms/save", saveBody(a, "א שוב"),
       [&] {
         return std::vector<std::string>{"+rooms/", "-rooms/", "~settings.json"};
       }},
      {"a delete", "/api/rooms/delete", R"({"id":")" + b + "\"}",
       [&] {
         return std::vector<std::string>{"-rooms/", "~settings.json"};
       }},
      {"an acceptance", "/api/accept", "", [] { return std::vector<std::string>{"~settings.json"}; }},
      {"an acceptance again", "/api/accept", "", [] { return std::vector<std::string>{}; }},
  };
  for (const auto &step : steps) {
    const auto expected = step.expected();
    const auto before = filesOnDisk(folder);
    // Asked before the request: a save gives the room a new file name and a delete removes its
    // entry, so afterwards the old name could not be found.
    const std::string moved = step.path == "/api/rooms/delete" ? fileOf(b) : fileOf(a);
    ASSERT_EQ(post(*app, step.path, step.body).status, 200) << step.what;
    const auto after = filesOnDisk(folder);
    EXPECT_EQ(changes(before, after), expected) << step.what;
    if (std::string(step.what) == "a room saved again" || std::string(step.what) == "a delete") {
      // changes() hides the names of room files, so "-rooms/" alone does not say which file went.
      // This makes sure it was the one of the room concerned.
      EXPECT_FALSE(after.count(moved)) << step.what << ": the room's earlier file is gone";
    }
  }
  // What the files hold is what the program shows.
  const json shown = state();
  app->settings = loadSettings();
  // The state does not depend on what was in memory: read back from the files alone, it is the
  // same.
  EXPECT_EQ(state(), shown);
  EXPECT_EQ(shown.at("draft"), json({{"id", "second"}}));
  EXPECT_EQ(parsed(post(*app, "/api/rooms/get", R"({"id":")" + a + "\"}")).at("name"), "א שוב");
}

TEST(SettingsFile, TheRoomFilesBringBackWhatADamagedOrLostIndexLeftOut) {
  const struct {
    const char *what;
    // Gets the path of settings.json and damages or removes just that file. The room files and the
    // last good copy are left for the load to work with.
    std::function<void(const fs::path &index)> harm;
    std::vector<std::string> names; // the rooms opened, in storage order
    bool notice;
  } cases[] = {
      {"the index cut in half",
       [](const fs::path &p) { writeFile(p, readFile(p).substr(0, readFile(p).size() / 2)); },
       {"ראשון", "שני", "שלישי"},
       true},
      // With no index at all, nothing tells the order in which they were added: the files' times do.
      {"the index gone", [](const fs::path &p) { fs::remove(p); }, {"ראשון", "שלישי", "שני"}, false},
      {"the index emptied, the last good copy without the newest room",
       [](const fs::path &p) { writeFile(p, ""); },
       {"ראשון", "שני", "שלישי"},
       true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Home home;
    auto app = makeApp(false);
    std::vector<std::string> ids;
    for (const char *name : {"ראשון", "שני", "שלישי"}) {
      // Loading here, with two rooms saved, makes the last good copy at that point. The third room
      // is then known only to the index and its own file.
      if (std::string(name) == "שלישי") app->settings = loadSettings(); // the last good copy: two rooms
      const Response res = post(*app, "/api/rooms/save", saveBody("", name, R"({"title":)" + quote(name) + "}"));
      ASSERT_EQ(res.status, 200);
      ids.push_back(parsed(res).at("id").get<std::string>());
    }
    // The second room saved again: its first file is gone, the last good copy names it still.
    ASSERT_EQ(post(*app, "/api/rooms/save", saveBody(ids[1], "שני", R"({"title":"שני שוב"})")).status, 200);
    c.harm(home.settingsFile());
    const Settings s = loadSettings();
    std::vector<std::string> names;
    if (s.rooms)
      for (const SavedRoom &r : *s.rooms) {
        names.push_back(r.name);
        // The second room's title is now longer than its name but begins with it, so the title is
        // cut to the name's length before comparing. This matches each body to its room.
        EXPECT_EQ(json::parse(bodyOf(r)).at("title").get<std::string>().substr(0, r.name.size()), r.name);
      }
    // With the index gone the second room comes last, because it was saved again after the third
    // and its file is the newest.
    EXPECT_EQ(names, c.names);
    for (const SavedRoom &r : *s.rooms)
      if (r.id == ids[1]) {
        // The last good copy still names the first file of this room, which no longer exists.
        // Following it alone would lose the body, so the load has to take the file that is there.
        EXPECT_EQ(bodyOf(r), R"({"title":"שני שוב"})") << "the newest file of the room";
      }
    // A missing index gives no notice even though rooms were found, unlike one that is cut or
    // empty.
    EXPECT_EQ(s.notice.empty(), !c.notice) << s.notice;
  }
}

TEST_F(SettingsRoutes, ADamagedDraftOrRoomFileIsToldAndKept) {
  const std::string id = save("", "חדר");
  ASSERT_EQ(post(*app, "/api/draft", R"({"id":"kept"})").status, 200);
  const fs::path folder = home.settingsFile().parent_path();
  // The room's file lost: opening it says which file is missing; the list still shows it.
  const fs::path roomFile = folder / "rooms" / app->settings.rooms->front().file;
  const std::string roomBytes = readFile(roomFile);
  // The empty string stands for a file that is gone. The other two are there but of no use: half
  // of the packed bytes, and plain JSON that is not a room file.
  for (const std::string &bytes : {std::string(), roomBytes.substr(0, roomBytes.size() / 2), std::string("{}")}) {
    if (bytes.empty())
      fs::remove(roomFile);
    else
      writeFile(roomFile, bytes);
    // The room was saved by this same app, yet opening it fails once its file is harmed. The body
    // is thus read from the file at each request and not kept in memory after a save.
    expectError(post(*app, "/api/rooms/get", R"({"id":")" + id + "\"}"), 400,
                "לא הצלחנו לפתוח את החדר הזה: הקובץ שלו, " + roomFile.string() + ", חסר או פגום");
  }
  writeFile(roomFile, roomBytes);
  // With its bytes back the room opens again, so the failed attempts changed neither the file nor
  // its entry in the list.
  EXPECT_EQ(post(*app, "/api/rooms/get", R"({"id":")" + id + "\"}").status, 200);

  // A draft file that is no such file: kept aside as it was, the user told where, the rest opened.
  for (const std::string &bytes :
       {std::string("not gzip"), packDraft(R"({"id":"x"})").substr(0, 12), packDraft(R"({"id":"x"})") + "more",
        packDraft(std::string(70, '[') + std::string(70, ']'))}) {
    // From here on draftPath() and loadSettings() refer to this newer home, while home still gives
    // the paths of the first one to copy from.
    Home again;
    writeFile(again.settingsFile(), readFile(home.settingsFile()));
    fs::create_directories(again.settingsFile().parent_path() / "rooms");
    // The index and the room file are copied whole, so the draft is the only damaged thing in this
    // folder, and the one room must open.
    fs::copy_file(roomFile, again.settingsFile().parent_path() / "rooms" / roomFile.filename());
    // The four contents are bytes that are not packed, a packed draft cut short, one with bytes
    // after its end, and one that unpacks well but is nested 70 deep, beyond the limit of 64.
    writeFile(draftPath(), bytes);
    const Settings s = loadSettings();
    EXPECT_EQ(s.draft, "");
    ASSERT_TRUE(s.rooms);
    EXPECT_EQ(s.rooms->size(), 1u);
    std::string aside;
    for (const auto &e : fs::directory_iterator(again.settingsFile().parent_path()))
      if (e.path().filename().string().rfind("draft.damaged-", 0) == 0) aside = e.path().string();
    ASSERT_FALSE(aside.empty());
    // The bytes are kept as they were found, not unpacked or repaired, so whatever can still be
    // got out of them stays available.
    EXPECT_EQ(readFile(aside), bytes);
    EXPECT_NE(s.notice.find(aside), std::string::npos) << s.notice;
    // The next autosave writes a new draft and leaves the kept one alone.
    auto other = makeApp(false);
    // A second app takes over the loaded settings, as a start would. The fixture's app keeps the
    // settings of the first home.
    other->settings = s;
    ASSERT_EQ(post(*other, "/api/draft", R"({"id":"new"})").status, 200);
    EXPECT_EQ(draftOnDisk(), R"({"id":"new"})");
    EXPECT_EQ(readFile(aside), bytes);
  }
}
