// The settings file (its exact text, reading it back, damaged files) and the six settings routes.
#include <regex>

#include "folders.h"
#include "settings.h"
#include "support.h"

using namespace hosttest;

namespace {

const std::regex kSavedForm(R"(([1-9]|[12][0-9]|3[01])\.([1-9]|1[0-2])\.\d{4} ([01]\d|2[0-3]):[0-5]\d)");
const std::regex kIdForm("[0-9a-f]{16}");

std::string saveBody(const std::string &id, const std::string &name, const std::string &room = R"({"title":"t"})") {
  return R"({"id":)" + quote(id) + R"(,"name":)" + quote(name) + R"(,"room":)" + room + "}";
}

// The ids of a room list, in the order given.
std::vector<std::string> ids(const json &list) {
  std::vector<std::string> out;
  for (const auto &item : list) out.push_back(item.at("id").get<std::string>());
  return out;
}

class SettingsRoutes : public ::testing::Test {
protected:
  Home home;
  std::unique_ptr<App> app = makeApp(false);

  // Saves a room and returns its id.
  std::string save(const std::string &id, const std::string &name, const std::string &room = R"({"title":"t"})") {
    const Response res = post(*app, "/api/rooms/save", saveBody(id, name, room));
    EXPECT_EQ(res.status, 200) << res.body;
    return res.status == 200 ? parsed(res).at("id").get<std::string>() : "";
  }
  json state() { return parsed(post(*app, "/api/state")); }
  std::string file() { return readFile(home.settingsFile()); }
};

} // namespace

TEST(SettingsFile, FormatSaved) {
  EXPECT_EQ(formatSaved(2025, 3, 5, 9, 7), "5.3.2025 09:07");
  EXPECT_EQ(formatSaved(2025, 12, 31, 23, 59), "31.12.2025 23:59");
  EXPECT_EQ(formatSaved(2026, 1, 1, 0, 0), "1.1.2026 00:00");
}

TEST(SettingsFile, AfterTheFirstAcceptance) {
  Settings s;
  s.accepted = true;
  EXPECT_EQ(encodeSettings(s), "{\n  \"accepted\": true,\n  \"rooms\": null\n}");
  s.rooms.emplace();
  EXPECT_EQ(encodeSettings(s), "{\n  \"accepted\": true,\n  \"rooms\": []\n}");
}

TEST(SettingsFile, DraftAndRoomsAreReindentedInTheirOwnOrder) {
  Settings s;
  s.draft = R"({ "room" : {"title":"<b>&amp;","minutes":45.50,"stations":[{"hints":["",""]}],"e":{},"l":[ ]},
"id":"" })";
  s.rooms.emplace();
  s.rooms->push_back({"0123456789abcdef", "חדר <1> & \"שלום\"", "5.3.2025 09:07", R"({"z":1,"a":[true,null],"t":"שלום"})"});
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
  EXPECT_EQ(encodeSettings(back), expected);
}

TEST(SettingsFile, SeparatorsAndControlCharactersInStringsStayJson) {
  Settings s;
  s.draft = "\"a\xE2\x80\xA8" "b\\n\xE2\x80\xA9\"";
  s.rooms.emplace();
  s.rooms->push_back({"0123456789abcdef", std::string("tab\there\x01"), "5.3.2025 09:07", "{}"});
  const std::string text = encodeSettings(s);
  EXPECT_NE(text.find(R"("draft": "a\u2028b\n\u2029")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("name": "tab\there\u0001")"), std::string::npos) << text;
  EXPECT_TRUE(isJson(text));
}

TEST(SettingsFile, ReadingWhatCanBeRead) {
  const struct {
    const char *what;
    std::string text;
    bool accepted;
    std::string draft;
    std::optional<size_t> rooms;
  } cases[] = {
      {"empty", "", false, "", std::nullopt},
      {"damaged", R"({"accepted": true, "rooms": [)", false, "", std::nullopt},
      {"not an object", "[true]", false, "", std::nullopt},
      {"first acceptance", "{\n  \"accepted\": true,\n  \"rooms\": null\n}", true, "", std::nullopt},
      {"accepted of the wrong type", R"({"accepted":"yes","draft":{"a":1},"rooms":[]})", false, R"({"a":1})", 0},
      {"rooms of the wrong type", R"({"accepted":true,"draft":[1],"rooms":{"id":"x"}})", true, "[1]", std::nullopt},
      {"draft null", R"({"accepted":true,"draft":null})", true, "", std::nullopt},
      {"draft a number", R"({"draft":5,"rooms":[{"id":"a","name":"b","saved":"c","room":{}}]})", false, "5", 1},
      {"unknown members", R"({"other":1,"accepted":true})", true, "", std::nullopt},
  };
  for (const auto &c : cases) {
    const Settings s = parseSettings(c.text);
    EXPECT_EQ(s.accepted, c.accepted) << c.what;
    EXPECT_EQ(s.draft, c.draft) << c.what;
    EXPECT_EQ(s.rooms.has_value(), c.rooms.has_value()) << c.what;
    if (s.rooms && c.rooms) {
      EXPECT_EQ(s.rooms->size(), *c.rooms) << c.what;
    }
  }
}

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
  EXPECT_EQ((*s.rooms)[0].room, R"({"title":"x"})");
  EXPECT_EQ((*s.rooms)[1].name, "שני");
}

TEST(SettingsFile, LoadsFromTheConfigurationFolderAndNeverWrites) {
  Home home;
  EXPECT_EQ(settingsPath(), home.settingsFile().string());
  // Missing: defaults, and still no file.
  Settings s = loadSettings();
  EXPECT_FALSE(s.accepted);
  EXPECT_FALSE(s.rooms);
  EXPECT_FALSE(fs::exists(home.settingsFile()));
  // Damaged: defaults, and the file as it was.
  writeFile(home.settingsFile(), "{\"accepted\": tru");
  s = loadSettings();
  EXPECT_FALSE(s.accepted);
  EXPECT_EQ(readFile(home.settingsFile()), "{\"accepted\": tru");
  // Written by us: read back whole.
  Settings mine;
  mine.accepted = true;
  mine.draft = R"({"room":{"title":"x"},"id":""})";
  mine.rooms.emplace();
  mine.rooms->push_back({"0123456789abcdef", "א", "5.3.2025 09:07", R"({"title":"x"})"});
  ASSERT_FALSE(saveSettings(mine));
  EXPECT_EQ(fs::status(home.settingsFile()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  s = loadSettings();
  EXPECT_EQ(encodeSettings(s), encodeSettings(mine));
  // No temporary file is left next to it.
  size_t entries = 0;
  for (const auto &e : fs::directory_iterator(home.settingsFile().parent_path())) (void)e, ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST_F(SettingsRoutes, FirstRunStateAndAcceptance) {
  EXPECT_EQ(post(*app, "/api/state").body,
            "{\"accepted\":false,\"draft\":null,\"folder\":" + quote(home.output().string()) + ",\"rooms\":[]}\n");
  EXPECT_FALSE(fs::exists(home.settingsFile())) << "no file until the first change";
  EXPECT_FALSE(fs::exists(home.output())) << "the folder is only named, not made";

  const Response res = post(*app, "/api/accept");
  EXPECT_EQ(res.body, "true\n");
  EXPECT_EQ(file(), "{\n  \"accepted\": true,\n  \"rooms\": null\n}");
  EXPECT_TRUE(state().at("accepted").get<bool>());
}

TEST_F(SettingsRoutes, TheOutputFolderFollowsTheUsersDocumentsFolder) {
  writeFile(home.root() / "config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  EXPECT_EQ(state().at("folder").get<std::string>(), (home.root() / "Papers" / "חדרי בריחה").string());
}

TEST_F(SettingsRoutes, DraftsAreAnyJsonValueUpToTheLimit) {
  ASSERT_EQ(post(*app, "/api/draft", R"({"room":{"title":"<x>"},"id":""} trailing bytes are never read)").status, 200);
  EXPECT_EQ(state().at("draft"), json::parse(R"({"room":{"title":"<x>"},"id":""})"));
  EXPECT_EQ(post(*app, "/api/state").body.find("<x>"), std::string::npos) << "escaped in the reply";
  EXPECT_NE(file().find("\"title\": \"\\u003cx\\u003e\""), std::string::npos);

  for (const std::string value : {R"("just text")", "12.5", "[1,2]", "false"}) {
    ASSERT_EQ(post(*app, "/api/draft", value).status, 200) << value;
    EXPECT_EQ(state().at("draft"), json::parse(value));
  }

  // Exactly 131072 bytes pass; one more is refused and the previous draft stays.
  const auto draftOf = [](size_t bytes) {
    const std::string head = R"({"room":{"story":")", tail = R"("},"id":""})";
    return head + std::string(bytes - head.size() - tail.size(), 'x') + tail;
  };
  const std::string exact = draftOf(131072);
  ASSERT_EQ(exact.size(), 131072u);
  ASSERT_EQ(post(*app, "/api/draft", exact).status, 200);
  EXPECT_TRUE(state().at("draft") == json::parse(exact));
  const std::string before = file();
  for (const std::string &bad : {draftOf(131073), std::string(""), std::string("   "), std::string("{\"a\":"),
                                std::string("nonsense")}) {
    const Response res = post(*app, "/api/draft", bad);
    EXPECT_EQ(res.status, 400) << bad.substr(0, 20);
    EXPECT_GT(res.body.size(), 1u) << "the decoder's own description";
    EXPECT_TRUE(state().at("draft") == json::parse(exact));
  }
  EXPECT_TRUE(file() == before);
}

TEST_F(SettingsRoutes, RoomsAreListedAddedLastFirst) {
  const std::string first = save("", "ראשון"), second = save("", "שני"), third = save("", "שלישי");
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
  const json listed = reply.at("rooms")[2];
  EXPECT_EQ(listed.at("name"), "ראשון מחדש");
  EXPECT_NE(listed.at("saved"), "1.1.2000 00:00");
  EXPECT_TRUE(std::regex_match(listed.at("saved").get<std::string>(), kSavedForm)) << listed.at("saved");
  EXPECT_EQ(listed.size(), 3u) << "a list entry is id, name, saved";

  // An id that is not stored makes a new room with a new id.
  const std::string fourth = save("0000000000000000", "רביעי");
  EXPECT_NE(fourth, "0000000000000000");
  EXPECT_EQ(ids(state().at("rooms")), (std::vector<std::string>{fourth, third, second, first}));

  // The file holds them oldest first, and a restart reads the same list.
  const Settings back = loadSettings();
  ASSERT_TRUE(back.rooms);
  ASSERT_EQ(back.rooms->size(), 4u);
  EXPECT_EQ((*back.rooms)[0].id, first);
  EXPECT_EQ((*back.rooms)[0].room, "{\n        \"title\": \"new\"\n      }");
  EXPECT_EQ((*back.rooms)[3].id, fourth);
}

TEST_F(SettingsRoutes, RoomNames) {
  const struct {
    const char *what;
    std::string name;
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
      EXPECT_EQ(parsed(res).at("rooms")[0].at("name"), c.stored) << c.what;
    }
  }
  EXPECT_EQ(post(*app, "/api/rooms/save", saveBody("", "<b>&")).body.find("<b>"), std::string::npos);
  EXPECT_NE(file().find("\"name\": \"\\u003cb\\u003e\\u0026\""), std::string::npos);
}

TEST_F(SettingsRoutes, UnusableSaveBodies) {
  const struct {
    const char *what;
    std::string body;
    std::string message;
  } cases[] = {
      {"not JSON", "room please", "החדר לא תקין"},
      {"empty", "", "החדר לא תקין"},
      {"an array", "[]", "החדר לא תקין"},
      {"no room", R"({"name":"שם"})", "החדר לא תקין"},
      {"name not text", R"({"name":5,"room":{}})", "החדר לא תקין"},
      {"id not text", R"({"id":7,"name":"שם","room":{}})", "החדר לא תקין"},
      {"over the limit", saveBody("", "שם", "\"" + std::string(131072, 'x') + "\""), "החדר לא תקין"},
      {"no name", R"({"room":{}})", "תנו שם לחדר"},
  };
  for (const auto &c : cases) {
    const Response res = post(*app, "/api/rooms/save", c.body);
    EXPECT_EQ(res.status, 400) << c.what;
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
  expectError(post(*app, "/api/rooms/save", saveBody("ffffffffffffffff", "עוד אחד")), 400,
              "אפשר לשמור עד 200 חדרים. מחקו חדר ישן.");
  EXPECT_EQ(file(), before);
  EXPECT_EQ(state().at("rooms").size(), 200u);

  // One of the 200 can still be saved again, in its place.
  ASSERT_EQ(save(saved[57], "שם חדש"), saved[57]);
  const json list = state().at("rooms");
  EXPECT_EQ(list.size(), 200u);
  EXPECT_EQ(list[199 - 57].at("name"), "שם חדש");

  // After a delete there is room for one more.
  ASSERT_EQ(post(*app, "/api/rooms/delete", R"({"id":")" + saved[0] + "\"}").status, 200);
  EXPECT_FALSE(save("", "עכשיו יש מקום").empty());
}

TEST_F(SettingsRoutes, GetAnswersTheWholeRecordInItsOwnOrder) {
  const std::string id = save("", "חדר <1>", R"({ "title" : "x<y", "stations":[ {"type":"question"} ] })");
  const Response res = post(*app, "/api/rooms/get", R"({"id":")" + id + "\"}");
  ASSERT_EQ(res.status, 200);
  const std::string saved = app->settings.rooms->front().saved;
  EXPECT_EQ(res.body, "{\"id\":\"" + id + "\",\"name\":\"חדר \\u003c1\\u003e\",\"saved\":\"" + saved +
                          "\",\"room\":{\"title\":\"x\\u003cy\",\"stations\":[{\"type\":\"question\"}]}}\n");

  for (const std::string &body : std::vector<std::string>{R"({"id":"0123456789abcdef"})", R"({"id":""})", "{}",
                                                          "nonsense", "", R"({"id":5})",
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
    res = post(*app, "/api/rooms/delete", body);
    ASSERT_EQ(res.status, 200) << body;
    EXPECT_EQ(ids(parsed(res).at("rooms")), (std::vector<std::string>{c, a}));
  }
  ASSERT_EQ(post(*app, "/api/rooms/delete", R"({"id":")" + a + "\"}").status, 200);
  ASSERT_EQ(post(*app, "/api/rooms/delete", R"({"id":")" + c + "\"}").status, 200);
  EXPECT_EQ(file(), "{\n  \"accepted\": false,\n  \"rooms\": []\n}");
  EXPECT_TRUE(state().at("rooms").empty());
  expectError(post(*app, "/api/rooms/get", R"({"id":")" + a + "\"}"), 400, "החדר לא נמצא");
}

TEST_F(SettingsRoutes, AFailedWriteKeepsTheChangeInMemory) {
  // The settings folder's name is taken by a file, so no write can succeed.
  writeFile(home.settingsFile().parent_path(), "in the way");
  const Response accept = post(*app, "/api/accept");
  EXPECT_EQ(accept.status, 400);
  EXPECT_GT(accept.body.size(), 1u) << "the file system's description";
  EXPECT_TRUE(state().at("accepted").get<bool>());

  expectError(post(*app, "/api/rooms/save", saveBody("", "שמור בזיכרון")), 400, "לא הצלחנו לשמור");
  ASSERT_EQ(state().at("rooms").size(), 1u);
  EXPECT_EQ(post(*app, "/api/draft", "{}").status, 400);
  EXPECT_EQ(post(*app, "/api/rooms/delete", "{}").status, 400);

  // Once the way is clear, the next change writes all of it.
  fs::remove(home.settingsFile().parent_path());
  ASSERT_EQ(post(*app, "/api/ping").status, 200);
  ASSERT_EQ(post(*app, "/api/draft", R"({"id":"d"})").status, 200);
  const Settings back = loadSettings();
  EXPECT_TRUE(back.accepted);
  EXPECT_EQ(back.draft, "{\n    \"id\": \"d\"\n  }");
  ASSERT_TRUE(back.rooms);
  ASSERT_EQ(back.rooms->size(), 1u);
  EXPECT_EQ(back.rooms->front().name, "שמור בזיכרון");
}
