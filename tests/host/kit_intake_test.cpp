// Kit intake: decoding and `valid`, the page-safe re-encoding, the stored kit with its options, and
// the print and play routes.
#include <cstdint>
#include <functional>
#include <tuple>

#include "kit.h"
#include "kit_intake.h"
#include "support.h"

using namespace hosttest;

namespace {

// Refusals come in two forms. The two sentences here stand alone, while kInvalid appears bare when
// a value has the wrong type or shape, and is followed by a colon and the detail when a readable
// kit breaks a limit. The tables below depend on this difference.
const std::string kNoStation = "הוסיפו לפחות תחנה אחת";
const std::string kNotReady = "יש תחנות שעוד לא מוכנות. הן מסומנות באדום.";
const std::string kInvalid = "החדר לא תקין";
// A refusal that names what is wrong.
std::string invalid(const std::string &what) { return kInvalid + ": " + what; }
const std::string kTooManyStations = invalid("יש בו יותר מ-20 תחנות");

// Builds a letter grid whose parts can disagree on purpose. The size member is what the grid
// claims, rows is how many rows it really has, and cellsInRow3 is the width of the third row
// alone; other rows get size cells. So gridShow(10, 10, 9, 5) claims 10 by 10 but is one cell
// short in row three. With fewer than three rows cellsInRow3 has no effect.
ordered_json gridShow(int size, int rows, int cellsInRow3, int coords) {
  ordered_json g{{"size", size},
                 {"cells", ordered_json::array()},
                 {"cols", ordered_json::array()},
                 {"coords", ordered_json::array()}};
  for (int r = 0; r < rows; ++r) {
    ordered_json row = ordered_json::array();
    for (int c = 0; c < (r == 2 ? cellsInRow3 : size); ++c) row.push_back("א");
    g["cells"].push_back(row);
  }
  for (int i = 0; i < coords; ++i) g["coords"].push_back("א1");
  return ordered_json{{"kind", "grid"}, {"grid", g}};
}

// Each word of the message is one group of three numbers, so the argument is the number of groups,
// which is what the limit of 40 counts.
ordered_json groups(int words) {
  ordered_json show{{"kind", "numbers"}, {"groups", ordered_json::array()}};
  for (int i = 0; i < words; ++i) show["groups"].push_back({1, 2, 22});
  return show;
}

// The number of letters and the word are set apart, so that a case can break one limit alone:
// finalWord(5, letters(61)) has few letters but a word that is too long. The underscore keeps the
// parameter from hiding the letters() helper.
ordered_json finalWord(int letters_, const std::string &word, const std::string &clue = "רמז") {
  ordered_json f{{"letters", ordered_json::array()}, {"word", word}, {"clue", clue}};
  for (int i = 0; i < letters_; ++i) f["letters"].push_back("ש");
  return f;
}

std::vector<std::string> textList(size_t n, const std::string &each) { return std::vector<std::string>(n, each); }

} // namespace

// Each row makes one change to a kit that passes, and names the refusal expected. Rows with two
// faults fix the order of the tests: the number of stations, the kit's own texts, the problems
// count, then the contents of the stations. Lengths are counted in characters, so 80 emoji pass as
// a title although they take 320 bytes.
TEST(KitIntake, ValidDecidesByItsFirstFailingTest) {
  using Change = std::function<void(ordered_json &)>;
  // Makes a change that sets one member of the first station, which is why the messages speak of
  // station 1. The inner lambda copies what it captures, because member and value are gone once
  // this call has returned.
  const auto st = [](const char *member, ordered_json value) -> Change {
    return [=](ordered_json &k) { k["stations"][0][member] = value; };
  };
  const struct {
    const char *what;
    Change change;
    std::string message; // "" for a kit that may be used
  } cases[] = {
      {"a complete kit", [](ordered_json &) {}, ""},
      {"no stations, with problems",
       [](ordered_json &k) {
         // Both faults are present and the missing stations win, so a user with an empty room is
         // told to add a station and not to repair one.
         k["stations"] = ordered_json::array();
         k["problems"] = 2;
       },
       kNoStation},
      {"stations null", [](ordered_json &k) { k["stations"] = nullptr; }, kNoStation},
      {"21 stations", [](ordered_json &k) { k = kit(21); }, kTooManyStations},
      {"21 stations with problems",
       [](ordered_json &k) {
         // The replacement kit has 21 stations; the problems member is set after it, or it would
         // be lost with the old kit.
         k = kit(21);
         k["problems"] = 1;
       },
       kTooManyStations},
      {"20 stations", [](ordered_json &k) { k = kit(20); }, ""},
      {"story of 2001 and a problem: the story is tested first",
       [](ordered_json &k) {
         // One character over the limit of 2000, together with a problem: the text limit is
         // reported.
         k["story"] = letters(2001);
         k["problems"] = 1;
       },
       invalid("סיפור הפתיחה ארוך מ-2000 תווים")},
      {"story of 2000 and a problem",
       [](ordered_json &k) {
         // The same pair with the story exactly at its limit. The story now passes, so the
         // problems count decides.
         k["story"] = letters(2000);
         k["problems"] = 1;
       },
       kNotReady},
      {"title of 80 letters (160 bytes)", [](ordered_json &k) { k["title"] = letters(80); }, ""},
      {"title of 81 letters", [](ordered_json &k) { k["title"] = letters(81); }, invalid("שם החדר ארוך מ-80 תווים")},
      {"title of 80 emoji (320 bytes)", [](ordered_json &k) { k["title"] = letters(80, "🕎"); }, ""},
      {"goal of 601", [](ordered_json &k) { k["goal"] = letters(601); }, invalid("המשימה ארוכה מ-600 תווים")},
      {"message of 601", [](ordered_json &k) { k["message"] = letters(601); },
       invalid("הודעת הניצחון ארוכה מ-600 תווים")},
      {"players of 81", [](ordered_json &k) { k["players"] = letters(81); }, invalid("השדה \"למי\" ארוך מ-80 תווים")},
      {"players of 80", [](ordered_json &k) { k["players"] = letters(80); }, ""},
      {"problems", [](ordered_json &k) { k["problems"] = 1; }, kNotReady},
      {"problems before a grid that is too large",
       [](ordered_json &k) {
         // A grid of 15 would be refused by itself, but station contents are looked at after the
         // problems count, so the general sentence is the answer.
         k["problems"] = 1;
         k["stations"][0]["show"] = gridShow(15, 15, 15, 1);
       },
       kNotReady},
      {"station title of 81", st("title", letters(81)), invalid("שם תחנה 1 ארוך מ-80 תווים")},
      {"the third station's title of 81",
       [](ordered_json &k) {
         // Index 2 is reported as station 3: the messages count from one. The two stations before
         // it are in order, so the check has to go on past them.
         k = kit(3);
         k["stations"][2]["title"] = letters(81);
       },
       invalid("שם תחנה 3 ארוך מ-80 תווים")},
      {"station clue of 601", st("clue", letters(601)), invalid("השאלה של תחנה 1 ארוכה מ-600 תווים")},
      {"a mirror's clue of 601",
       [](ordered_json &k) {
         // For this type the refusal speaks of a question or a hint instead of a question alone;
         // the limit of 600 is the same.
         k["stations"][0]["type"] = "mirror";
         k["stations"][0]["clue"] = letters(601);
       },
       invalid("השאלה או הרמז של תחנה 1 ארוכים מ-600 תווים")},
      {"station clue of 600", st("clue", letters(600)), ""},
      {"answer of 121", st("answer", letters(121)), invalid("התשובה של תחנה 1 ארוכה מ-120 תווים")},
      {"hiding place of 201", st("hide", letters(201)), invalid("מקום ההחבאה של תחנה 1 ארוך מ-200 תווים")},
      {"instruction of 301", st("how", letters(301)), invalid("ההוראה לשחקנים של תחנה 1 ארוכה מ-300 תווים")},
      {"6 hints", st("hints", textList(6, "רמז")), ""},
      {"7 hints", st("hints", textList(7, "רמז")), invalid("בתחנה 1 יש יותר מ-6 רמזים")},
      {"a hint of 301", st("hints", textList(1, letters(301))), invalid("רמז 1 של תחנה 1 ארוך מ-300 תווים")},
      {"a second hint of 301", st("hints", ordered_json::array({"רמז", letters(301)})),
       invalid("רמז 2 של תחנה 1 ארוך מ-300 תווים")},
      {"a hint of 300", st("hints", textList(1, letters(300))), ""},
      {"30 letters in a piece", st("piece", textList(30, "ש")), ""},
      {"31 letters in a piece", st("piece", textList(31, "ש")), invalid("בתחנה 1 יש יותר מ-30 אותיות של המילה הסודית")},
      {"grid of 14", st("show", gridShow(14, 14, 14, 40)), ""},
      {"grid of 15", st("show", gridShow(15, 15, 15, 1)), invalid("לוח האותיות של תחנה 1 צריך להיות בגודל 3 עד 14")},
      {"grid of 3", st("show", gridShow(3, 3, 3, 1)), ""},
      {"grid of 2", st("show", gridShow(2, 2, 2, 1)), invalid("לוח האותיות של תחנה 1 צריך להיות בגודל 3 עד 14")},
      {"a short third row", st("show", gridShow(10, 10, 9, 5)), invalid("לוח האותיות של תחנה 1 לא מרובע")},
      {"a long third row", st("show", gridShow(10, 10, 11, 5)), invalid("לוח האותיות של תחנה 1 לא מרובע")},
      {"a row missing", st("show", gridShow(10, 9, 10, 5)), invalid("לוח האותיות של תחנה 1 לא מרובע")},
      {"41 coordinates", st("show", gridShow(10, 10, 10, 41)),
       invalid("בלוח האותיות של תחנה 1 מוסתרות יותר מ-40 אותיות")},
      {"grid null", st("show", ordered_json{{"kind", "grid"}, {"grid", nullptr}}), ""},
      {"40 groups", st("show", groups(40)), ""},
      {"41 groups", st("show", groups(41)), invalid("ההודעה של תחנה 1 ארוכה מ-40 מילים")},
      {"final null", [](ordered_json &k) { k["final"] = nullptr; }, ""},
      {"final word of 60", [](ordered_json &k) { k["final"] = finalWord(30, letters(60)); }, ""},
      {"final word of 61", [](ordered_json &k) { k["final"] = finalWord(5, letters(61)); },
       invalid("המילה הסודית ארוכה מ-60 תווים")},
      {"30 final letters", [](ordered_json &k) { k["final"] = finalWord(30, letters(30)); }, ""},
      {"31 final letters", [](ordered_json &k) { k["final"] = finalWord(31, letters(31)); },
       invalid("המילה הסודית ארוכה מ-30 אותיות")},
      {"final clue of 201", [](ordered_json &k) { k["final"] = finalWord(3, "שלום", letters(201)); },
       invalid("הרמז למילה הסודית ארוך מ-200 תווים")},
      {"minutes 7.5", [](ordered_json &k) { k["minutes"] = 7.5; }, kInvalid},
      {"minutes 45.0", [](ordered_json &k) { k["minutes"] = 45.0; }, kInvalid},
      {"minutes as text", [](ordered_json &k) { k["minutes"] = "45"; }, kInvalid},
      {"minutes 500", [](ordered_json &k) { k["minutes"] = 500; }, ""},
      {"numeric as text", st("numeric", "true"), kInvalid},
      {"n with a fraction", st("n", 1.5), kInvalid},
      {"a hint that is a number", st("hints", ordered_json::array({1})), kInvalid},
      {"a group holding text", st("show", ordered_json{{"kind", "numbers"}, {"groups", {{"א"}}}}), kInvalid},
      {"final that is a list", [](ordered_json &k) { k["final"] = ordered_json::array(); }, kInvalid},
      {"a station that is null: it has no number", [](ordered_json &k) { k["stations"][0] = nullptr; },
       invalid("המספר של תחנה 1 צריך להיות 1")},
      {"a station that is text", [](ordered_json &k) { k["stations"][0] = "תחנה"; }, kInvalid},
      {"unknown theme, level and kind, other members",
       [](ordered_json &k) {
         // Names that are not known and members that nobody reads do not make a kit invalid, and a
         // show's text of 5000 letters passes as well. What is checked is the type of the known
         // members and the limits in the rows above.
         k["theme"] = "x";
         k["level"] = "y";
         k["other"] = {1, 2};
         k["stations"][0]["show"]["kind"] = "z";
         k["stations"][0]["show"]["text"] = letters(5000);
       },
       ""},
  };
  for (const auto &c : cases) {
    ordered_json k = kit();
    c.change(k);
    Kit decoded;
    // Decoding comes first and valid looks at a kit only when it could be decoded. Both kinds of
    // refusal end up in one string, and an empty string means that the kit may be used.
    const Error decodeError = decodeKit(k.dump(), decoded);
    const std::string got = decodeError ? decodeError.message() : (valid(decoded) ? valid(decoded).message() : "");
    EXPECT_EQ(got, c.message) << c.what;
  }
}

// Three teams over three stations, as the engine deals them: each starts one station further on.
ordered_json teams() {
  ordered_json list = ordered_json::array();
  for (int t = 0; t < 3; ++t) {
    ordered_json route = ordered_json::array();
    // The remainder makes the route wrap round. For t = 2 the values are (2+0)%3+1 = 3, (2+1)%3+1
    // = 1 and (2+2)%3+1 = 2, so the third team goes 3, 1, 2. Its first entry equals the start
    // member, t + 1, as the kit rules demand.
    for (int i = 0; i < 3; ++i) route.push_back((t + i) % 3 + 1);
    list.push_back({{"name", "קבוצה " + std::to_string(t + 1)},
                    {"start", t + 1},
                    {"route", route},
                    {"shows", ordered_json::array({{{"kind", "none"}}, {{"kind", "none"}}, {{"kind", "none"}}})}});
  }
  return list;
}

// Covers the further answers, the locks, the codes, the next-envelope texts and the teams. Most
// limits are tested from both sides: the last value that passes and the first that does not, such
// as 8 and 9 digits. The kit has three stations because the routes from teams() run over three.
TEST(KitIntake, NewerMembersDecodeAndKeepTheEnginesLimits) {
  using Change = std::function<void(ordered_json &)>;
  // In this test the change goes to the second station, so the messages name station 2.
  const auto st = [](const char *member, ordered_json value) -> Change {
    return [=](ordered_json &k) { k["stations"][1][member] = value; };
  };
  const auto lock = [&](ordered_json value) { return st("lock", std::move(value)); };
  // Fills in all three teams and then changes one member of the second. Its untouched route is 2,
  // 3, 1 with start 2, so a start of 1 clashes with the route, and {2, 3, 3} leaves out station 1.
  const auto team = [](const char *member, ordered_json value) -> Change {
    return [=](ordered_json &k) {
      k["teams"] = teams();
      k["teams"][1][member] = value;
    };
  };
  // Here the teams are right and a station is changed. The rows use it for the station number,
  // which must equal the station's place. A null number is refused like a wrong one, with the
  // sentence that names the station, while the text "2" already fails in decoding and gets the
  // bare message.
  const auto withTeams = [](const char *member, ordered_json value) -> Change {
    return [=](ordered_json &k) {
      k["teams"] = teams();
      k["stations"][1][member] = value;
    };
  };
  // Makes a choice lock with n options. The index is added to each text so that the options differ
  // from one another.
  const auto options = [](int n, const std::string &each = "אפשרות") {
    ordered_json list = ordered_json::array();
    for (int i = 0; i < n; ++i) list.push_back(each + std::to_string(i));
    return ordered_json{{"kind", "choice"}, {"options", list}};
  };
  // Makes a lock that has a kind and a size. The allowed sizes depend on the kind: 1 to 8 digits,
  // 2 to 12 moves, 2 to 8 colours, 4 to 9 dots and 3 to 6 letters.
  const auto sized = [](const char *kind, int size) { return ordered_json{{"kind", kind}, {"size", size}}; };
  const struct {
    const char *what;
    Change change;
    std::string message; // "" for a kit that may be used
  } cases[] = {
      {"none of them", [](ordered_json &) {}, ""},
      {"5 more answers", st("alts", textList(5, "תשובה")), ""},
      {"6 more answers", st("alts", textList(6, "תשובה")), invalid("בתחנה 2 יש יותר מ-5 תשובות נוספות")},
      {"a more answer of 121", st("alts", ordered_json::array({"א", letters(121)})),
       invalid("תשובה נוספת 2 של תחנה 2 ארוכה מ-120 תווים")},
      {"more answers that are not text", st("alts", ordered_json::array({1948})), kInvalid},
      {"more answers that are text", st("alts", "תש״ח"), kInvalid},
      {"a typed answer named as such", lock({{"kind", "text"}}), ""},
      {"an unknown lock", lock({{"kind", "safe"}, {"size", 4}}), invalid("סוג המנעול של תחנה 2 לא מוכר")},
      {"a lock that is text", st("lock", "number"), kInvalid},
      {"a size that is text", lock({{"kind", "number"}, {"size", "4"}}), kInvalid},
      {"8 digits", lock(sized("number", 8)), ""},
      {"9 digits", lock(sized("number", 9)), invalid("במנעול הספרות של תחנה 2 צריכות להיות 1 עד 8 ספרות")},
      {"no digits", lock(sized("number", 0)), invalid("במנעול הספרות של תחנה 2 צריכות להיות 1 עד 8 ספרות")},
      {"2 moves", lock(sized("direction", 2)), ""},
      {"12 moves", lock(sized("direction", 12)), ""},
      {"1 move", lock(sized("direction", 1)), invalid("במנעול הכיוונים של תחנה 2 צריכים להיות 2 עד 12 כיוונים")},
      {"13 moves", lock(sized("direction", 13)), invalid("במנעול הכיוונים של תחנה 2 צריכים להיות 2 עד 12 כיוונים")},
      {"8 colours", lock(sized("color", 8)), ""},
      {"9 colours", lock(sized("color", 9)), invalid("במנעול הצבעים של תחנה 2 צריכים להיות 2 עד 8 צבעים")},
      {"1 colour", lock(sized("color", 1)), invalid("במנעול הצבעים של תחנה 2 צריכים להיות 2 עד 8 צבעים")},
      {"4 dots", lock(sized("pattern", 4)), ""},
      {"9 dots", lock(sized("pattern", 9)), ""},
      {"3 dots", lock(sized("pattern", 3)), invalid("במנעול התבנית של תחנה 2 צריכות להיות 4 עד 9 נקודות")},
      {"10 dots", lock(sized("pattern", 10)), invalid("במנעול התבנית של תחנה 2 צריכות להיות 4 עד 9 נקודות")},
      {"3 letters", lock(sized("word", 3)), ""},
      {"6 letters", lock(sized("word", 6)), ""},
      {"2 letters", lock(sized("word", 2)), invalid("במנעול המילה של תחנה 2 צריכות להיות 3 עד 6 אותיות")},
      {"7 letters", lock(sized("word", 7)), invalid("במנעול המילה של תחנה 2 צריכות להיות 3 עד 6 אותיות")},
      {"2 options", lock(options(2)), ""},
      {"6 options", lock(options(6)), ""},
      {"1 option", lock(options(1)), invalid("בבחירה של תחנה 2 צריכות להיות 2 עד 6 אפשרויות")},
      {"7 options", lock(options(7)), invalid("בבחירה של תחנה 2 צריכות להיות 2 עד 6 אפשרויות")},
      {"a blank option", lock({{"kind", "choice"}, {"options", {"כן", " \t"}}}), invalid("אפשרות 2 של תחנה 2 ריקה")},
      {"an option of 121", lock({{"kind", "choice"}, {"options", {letters(121), "לא"}}}),
       invalid("אפשרות 1 של תחנה 2 ארוכה מ-120 תווים")},
      {"a code and the next hiding place",
       [](ordered_json &k) {
         // A number lock of size 4 with a code of four digits. The code is text, so that leading
         // zeros can be kept; the row after this one shows a number in its place being refused.
         k["stations"][1]["lock"] = ordered_json{{"kind", "number"}, {"size", 4}};
         k["stations"][1]["code"] = "4719";
         k["stations"][1]["next"] = "בארון";
       },
       ""},
      {"a code that is a number", st("code", 4719), kInvalid},
      {"the game master's code of 4 digits", [](ordered_json &k) { k["gm"] = "0000"; }, ""},
      {"the game master's code of 8 digits", [](ordered_json &k) { k["gm"] = "12345678"; }, ""},
      {"the game master's code of 3 digits", [](ordered_json &k) { k["gm"] = "123"; },
       invalid("קוד מנהל המשחק צריך להיות 4 עד 8 ספרות")},
      {"the game master's code of 9 digits", [](ordered_json &k) { k["gm"] = "123456789"; },
       invalid("קוד מנהל המשחק צריך להיות 4 עד 8 ספרות")},
      {"the game master's code with a letter", [](ordered_json &k) { k["gm"] = "12a4"; },
       invalid("קוד מנהל המשחק צריך להיות 4 עד 8 ספרות")},
      {"the game master's code as a number", [](ordered_json &k) { k["gm"] = 1234; }, kInvalid},
      {"next-envelope cards", [](ordered_json &k) { k["nextCards"] = true; }, ""},
      {"next-envelope cards as text", [](ordered_json &k) { k["nextCards"] = "true"; }, kInvalid},
      {"three teams", [](ordered_json &k) { k["teams"] = teams(); }, ""},
      {"nine teams",
       [](ordered_json &k) {
         k["teams"] = ordered_json::array();
         // Repeats the three good teams until there are nine, so each of them would pass and the
         // count is the one thing wrong.
         for (int i = 0; i < 9; ++i) k["teams"].push_back(teams()[i % 3]);
       },
       invalid("יש בו יותר מ-8 קבוצות")},
      {"teams that are an object", [](ordered_json &k) { k["teams"] = ordered_json::object(); }, kInvalid},
      {"a team name of 40", team("name", letters(40)), ""},
      {"a team name of 41", team("name", letters(41)), invalid("שם קבוצה 2 ארוך מ-40 תווים")},
      {"a route missing a station", team("route", {2, 3}), invalid("המסלול של קבוצה 2 לא עובר בכל תחנה פעם אחת")},
      {"a route visiting a station twice", team("route", {2, 3, 3}),
       invalid("המסלול של קבוצה 2 לא עובר בכל תחנה פעם אחת")},
      {"a route to a station that is not there", team("route", {2, 3, 4}),
       invalid("המסלול של קבוצה 2 לא עובר בכל תחנה פעם אחת")},
      {"a route to station 0", team("route", {2, 3, 0}), invalid("המסלול של קבוצה 2 לא עובר בכל תחנה פעם אחת")},
      {"a route of texts", team("route", {"2", "3", "1"}), kInvalid},
      {"a start that is not the route's first", team("start", 1),
       invalid("המסלול של קבוצה 2 לא מתחיל בתחנה שבה היא מתחילה")},
      {"shows for two of three stations", team("shows", {{{"kind", "none"}}, {{"kind", "none"}}}),
       invalid("החידות של קבוצה 2 לא מתאימות לתחנות")},
      // a station's number is its place in the kit, which routes and team draws are read by
      {"three teams, station 2 numbered 0", withTeams("n", 0), invalid("המספר של תחנה 2 צריך להיות 2")},
      {"three teams, station 2 numbered -1", withTeams("n", -1), invalid("המספר של תחנה 2 צריך להיות 2")},
      {"three teams, station 2 numbered past the last", withTeams("n", 4), invalid("המספר של תחנה 2 צריך להיות 2")},
      {"three teams, station 2 numbered as another", withTeams("n", 3), invalid("המספר של תחנה 2 צריך להיות 2")},
      {"three teams, station 2 numbered far past the last", withTeams("n", INT64_MAX),
       invalid("המספר של תחנה 2 צריך להיות 2")},
      {"three teams, station 2 numbered null", withTeams("n", nullptr), invalid("המספר של תחנה 2 צריך להיות 2")},
      {"three teams, station 2 without a number",
       [](ordered_json &k) {
         // Leaving the number out gives the same refusal as setting it to null.
         k["teams"] = teams();
         k["stations"][1].erase("n");
       },
       invalid("המספר של תחנה 2 צריך להיות 2")},
      {"three teams, station 2 numbered as text", withTeams("n", "2"), kInvalid},
      {"one team, station 2 numbered 0",
       [](ordered_json &k) {
         // The number is checked with a single team as well. The table in the first test shows it
         // for a kit whose teams were not touched at all.
         k["teams"] = ordered_json::array({teams()[0]});
         k["stations"][1]["n"] = 0;
       },
       invalid("המספר של תחנה 2 צריך להיות 2")},
      {"next lines for every station", team("nextLines", {"המעטפה הבאה: א", "", "זו התחנה האחרונה"}), ""},
      {"next lines for two of three stations", team("nextLines", {"א", "ב"}),
       invalid("כרטיסי המעטפה הבאה של קבוצה 2 לא מתאימים לתחנות")},
      {"a next line of 301", team("nextLines", {"א", letters(301), "ג"}),
       invalid("כרטיס המעטפה הבאה של תחנה 2 לקבוצה 2 ארוך מ-300 תווים")},
      {"next lines that are numbers", team("nextLines", {1, 2, 3}), kInvalid},
      {"a station's next line of 301", st("nextLine", letters(301)),
       invalid("כרטיס המעטפה הבאה של תחנה 2 ארוך מ-300 תווים")},
      {"a team's grid that is not square",
       [](ordered_json &k) {
         // A team's own puzzles keep the same limits as a station's. The refusal names both:
         // shows[2] of teams[1] is station 3 for team 2.
         k["teams"] = teams();
         k["teams"][1]["shows"][2] = gridShow(10, 10, 9, 5);
       },
       invalid("לוח האותיות של תחנה 3 לקבוצה 2 לא מרובע")},
      {"a team's message of 41 words",
       [](ordered_json &k) {
         // The indexes are the other way round here: shows[0] of teams[2] is station 1 for team 3.
         // Mixing up the two numbers in the message would show in one of these rows.
         k["teams"] = teams();
         k["teams"][2]["shows"][0] = groups(41);
       },
       invalid("ההודעה של תחנה 1 לקבוצה 3 ארוכה מ-40 מילים")},
  };
  for (const auto &c : cases) {
    ordered_json k = kit(3);
    c.change(k);
    Kit decoded;
    const Error decodeError = decodeKit(k.dump(), decoded);
    // As in the table before, a decoding error takes the place of the limits, and an empty string
    // stands for a usable kit.
    const std::string got = decodeError ? decodeError.message() : (valid(decoded) ? valid(decoded).message() : "");
    EXPECT_EQ(got, c.message) << c.what;
  }

  // what the Word kit reads of them
  ordered_json k = kit(3);
  // The second text looks like a number but is kept as written, which the comparison below
  // confirms.
  k["stations"][0]["alts"] = {"שתיים", "2.0"};
  k["stations"][1]["lock"] = {{"kind", "choice"}, {"options", {"כן", "לא"}}};
  k["stations"][1]["code"] = "2";
  k["stations"][1]["next"] = "מתחת לשטיח";
  k["gm"] = "2468";
  k["nextCards"] = true;
  k["teams"] = teams();
  Kit decoded;
  ASSERT_FALSE(decodeKit(k.dump(), decoded));
  EXPECT_EQ(decoded.stations[0].alts, (std::vector<std::string>{"שתיים", "2.0"}));
  // A station without a lock member decodes to an empty optional, not to a lock with some default
  // kind.
  EXPECT_FALSE(decoded.stations[0].lock);
  // This is an assertion and not an expectation because the next lines read through the optional.
  ASSERT_TRUE(decoded.stations[1].lock);
  EXPECT_EQ(decoded.stations[1].lock->kind, "choice");
  EXPECT_EQ(decoded.stations[1].lock->options, (std::vector<std::string>{"כן", "לא"}));
  EXPECT_EQ(decoded.stations[1].code, "2");
  EXPECT_EQ(decoded.stations[1].next, "מתחת לשטיח");
  EXPECT_EQ(decoded.gm, "2468");
  EXPECT_TRUE(decoded.nextCards);
  ASSERT_EQ(decoded.teams.size(), 3u);
  EXPECT_EQ(decoded.teams[2].name, "קבוצה 3");
  EXPECT_EQ(decoded.teams[2].start, 3);
  // The third team's route as worked out by the formula in teams(): 3, 1, 2.
  EXPECT_EQ(decoded.teams[2].route, (std::vector<int64_t>{3, 1, 2}));
  EXPECT_EQ(decoded.teams[2].shows.size(), 3u);
  // and a kit without them has none
  ASSERT_FALSE(decodeKit(kit(3).dump(), decoded));
  // The same Kit object is decoded into a second time and still held the teams, codes and lock
  // from before. Finding them empty shows both that the members are optional and that decodeKit
  // leaves nothing behind from an earlier kit.
  EXPECT_TRUE(decoded.gm.empty() && !decoded.nextCards && decoded.teams.empty());
  EXPECT_TRUE(decoded.stations[1].alts.empty() && !decoded.stations[1].lock && decoded.stations[1].code.empty());
}

// Reading the options does not fail: a member of the wrong type, or text that is no object, leaves
// the defaults. A 1 or the text "true" does not count as true. For team the default is -1, meaning
// none was given, and 0 is a real value. It must be written as a plain whole number in range, so
// 1e3 is passed over although it equals 1000.
TEST(KitIntake, PrintOptionsReadOnlyWhatTheyShouldBe) {
  const struct {
    std::string options;
    PrintOptions expected;
  } cases[] = {
      {"{}", {}},
      {"", {}},
      {"[true]", {}},
      {R"({"guide":true,"pages":true,"keys":true,"hints":true,"labels":true,"diploma":true})",
       {true, true, true, true, true, true, false, false, -1, std::nullopt}},
      {R"({"two":true,"answers":true,"team":2})",
       {false, false, false, false, false, false, true, true, 2, std::nullopt}},
      {R"({"two":1,"answers":"true","guide":null})", {}},
      {R"({"team":0})", {false, false, false, false, false, false, false, false, 0, std::nullopt}},
      {R"({"team":-1})", {}},
      {R"({"team":1.5})", {}},
      {R"({"team":"1"})", {}},
      {R"({"team":1e3})", {}},
      {R"({"team":99999999999999999999})", {}},
      // the next-envelope cards: unset goes with the hint cards; only a true or false sets them apart
      {R"({"hints":true,"next":false})", {false, false, false, true, false, false, false, false, -1, false}},
      {R"({"next":true})", {false, false, false, false, false, false, false, false, -1, true}},
      {R"({"hints":true,"next":"no"})", {false, false, false, true, false, false, false, false, -1, std::nullopt}},
  };
  for (const auto &c : cases) {
    const PrintOptions o = printOptions(c.options);
    // Puts the fields into a tuple so that two option sets can be compared in one step. A field
    // added to PrintOptions has to be added here as well, or the test will not look at it.
    const auto fields = [](const PrintOptions &p) {
      return std::tuple(p.guide, p.pages, p.keys, p.hints, p.labels, p.diploma, p.two, p.answers, p.team, p.next);
    };
    EXPECT_EQ(fields(o), fields(c.expected)) << c.options;
  }
}

// Reading stops at the end of the first JSON value, so trailing text does no harm. A kit that is
// null counts as a kit without stations and gets the sentence about adding one, while a missing
// kit, or one of another type, gets the general refusal.
TEST(KitIntake, ReadingAKitRequest) {
  Home home;
  auto app = makeApp(false);
  const struct {
    const char *what;
    std::string body;
    int status;
    std::string message;
  } cases[] = {
      {"a kit request", kitRequest(kit()), 200, ""},
      {"anything after the first value is ignored", kitRequest(kit()) + "} not json [", 200, ""},
      {"white space before it", "\n\t " + kitRequest(kit()), 200, ""},
      {"kit null", R"({"kit":null,"game":{"title":"x"}})", 400, kNoStation},
      {"kit missing", R"({"game":{"title":"x"},"options":{}})", 400, kInvalid},
      {"kit text", R"({"kit":"kit"})", 400, kInvalid},
      {"kit a list", R"({"kit":[]})", 400, kInvalid},
      {"body a list", "[" + kitRequest(kit()) + "]", 400, kInvalid},
      {"body not JSON", "kit", 400, kInvalid},
      {"body empty", "", 400, kInvalid},
      {"body cut short", kitRequest(kit()).substr(0, 100), 400, kInvalid},
  };
  for (const auto &c : cases) {
    const Response res = post(*app, "/api/print", c.body);
    EXPECT_EQ(res.status, c.status) << c.what;
    // A success answers with an address that holds the token, so its body is not compared; that
    // has a test of its own below.
    if (c.status != 200) {
      EXPECT_EQ(res.body, c.message + "\n") << c.what;
    }
  }
}

// The limit is on the body as sent and is exact: 1048576 bytes pass and one byte more is refused.
// The oversized body is otherwise a good request, so nothing but its size can be the reason.
TEST(KitIntake, BodiesUpToOneMebibyteAndWordRequestsUpToSixteen) {
  Home home;
  auto app = makeApp(false);
  // The kit request padded with a member nobody reads, to an exact size.
  const auto sized = [](size_t bytes) {
    // The tail drops the opening brace of the kit request, so the padding becomes the first member
    // of the same object: {"pad":"xxx","kit":... The number of x's is the wanted size less the
    // head and the tail.
    const std::string head = R"({"pad":")", tail = "\"," + kitRequest(kit()).substr(1);
    return head + std::string(bytes - head.size() - tail.size(), 'x') + tail;
  };
  const std::string exact = sized(1048576), over = sized(1048577);
  // Checks the helper's arithmetic first, because an error of one byte would make the tests at the
  // limit meaningless.
  ASSERT_EQ(exact.size(), 1048576u);
  ASSERT_EQ(over.size(), 1048577u);
  EXPECT_EQ(post(*app, "/api/print", exact).status, 200);
  for (const char *route : {"/api/print", "/api/play", "/api/export", "/api/pdf"})
    expectError(post(*app, route, over), 400, kInvalid);
  // a Word request carries the figures the page drew, and may be as large as 16 MiB
  EXPECT_EQ(post(*app, "/api/docx", over).status, 200);
  // The same edge for the larger limit: exactly kDocxRequestLimit passes and one byte more does
  // not.
  EXPECT_EQ(post(*app, "/api/docx", sized(kDocxRequestLimit)).status, 200);
  expectError(post(*app, "/api/docx", sized(kDocxRequestLimit + 1)), 400, kInvalid);
}

// Both sides are JSON text and not parsed values, so that the spelling of numbers, escapes and
// broken bytes reaches safeJSON as written here.
struct SafeCase {
  std::string in, out;
};

TEST(SafeJson, ReencodesAnyValueSafelyForAPage) {
  // Each byte that does not belong to a valid character is replaced separately, so a broken
  // sequence of three bytes becomes three replacement characters and not one.
  const auto replaced = [](int bytes) { // U+FFFD for each of so many bytes
    std::string out;
    for (int i = 0; i < bytes; ++i) out += "\xEF\xBF\xBD";
    return out;
  };
  // Angle brackets, ampersands and the two Unicode line separators come out as escapes, in names
  // as well as values. Members are sorted by their bytes: the empty name, B, a, b, then é. Numbers
  // are read as doubles and written as JavaScript would, so 9007199254740993 becomes
  // 9007199254740992, 1e20 is written out and 1e21 keeps an exponent, and minus zero loses its
  // sign. Text that is not one complete value, a number beyond a double's range and nesting 600
  // deep all give null.
  const SafeCase cases[] = {
      {R"("</script>")", R"("\u003c/script\u003e")"},
      {R"("a & b <!-- c")", R"("a \u0026 b \u003c!-- c")"},
      {"\"a\xE2\x80\xA8"
       "b\xE2\x80\xA9"
       "c\"",
       R"("a\u2028b\u2029c")"},
      {R"("\u2028\u003C")", R"("\u2028\u003c")"},
      {"\"a\xFF"
       "b\xC0\xAF"
       "c\"",
       "\"a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD\xEF\xBF\xBD"
       "c\""},
      // each byte of an overlong form, an encoded surrogate or a code point past U+10FFFF is replaced;
      // the highest code point, a euro sign and an ellipsis (whose first byte starts U+2028 too) stay
      {"\"\xE0\x80\xAF|\xED\xA0\x80|\xF4\x90\x80\x80\"",
       "\"" + replaced(3) + "|" + replaced(3) + "|" + replaced(4) + "\""},
      {"\"\xF4\x8F\xBF\xBF\xE2\x82\xAC\xE2\x80\xA6\"", "\"\xF4\x8F\xBF\xBF\xE2\x82\xAC\xE2\x80\xA6\""},
      {"\"\xD7\"", "\"\xEF\xBF\xBD\""}, // cut short by the closing quote
      {R"("\u05e9\u05dc\u05d5\u05dd \ud83d\ude00")", "\"שלום 😀\""},
      {"\"tab\\tline\\nquote\\\"back\\\\slash\\/\\u0001\"", R"("tab\tline\nquote\"back\\slash/\u0001")"},
      {"1e21", "1e+21"},
      {"1e20", "100000000000000000000"},
      {"1e-7", "1e-7"},
      {"0.000001", "0.000001"},
      {"0.1", "0.1"},
      {"-1.5", "-1.5"},
      {"1.0", "1"},
      {"2.50", "2.5"},
      {"123456789012345678901", "123456789012345680000"},
      {"9223372036854775807", "9223372036854776000"},
      {"9007199254740993", "9007199254740992"},
      {"-0", "0"},
      {"-0.0", "0"},
      {"1.5e300", "1.5e+300"},
      {"-2.5e-300", "-2.5e-300"},
      {"5e-324", "5e-324"},
      {"1.7976931348623157e308", "1.7976931348623157e+308"},
      {"123.456e5", "12345600"},
      {R"({"b":1,"a":{"d":[3,{"z":0,"y":0}],"c":2},"é":0,"B":0,"":0})",
       R"({"":0,"B":0,"a":{"c":2,"d":[3,{"y":0,"z":0}]},"b":1,"é":0})"},
      {" [ 1 , true , null , false , \"\" , { } , [ ] ] ", R"([1,true,null,false,"",{},[]])"},
      {R"({"<key>":"&"})", R"({"\u003ckey\u003e":"\u0026"})"},
      // half of a cut emoji, as a browser writes it, reads as U+FFFD; a whole pair stays whole
      {R"("ab\ud83d")", "\"ab\xEF\xBF\xBD\""},
      {R"("\ude00x")", "\"\xEF\xBF\xBDx\""},
      {R"("\ud83d\ude00")", "\"\xF0\x9F\x98\x80\""},
      {R"("\\ud83d")", R"("\\ud83d")"},
      {"not json", "null"},
      {"", "null"},
      {"{} {}", "null"},
      {R"({"a":)", "null"},
      {"1E400", "null"},
      {std::string(600, '[') + std::string(600, ']'), "null"},
  };
  // The label is cut to 60 characters because the nested row is 1200 brackets long.
  for (const auto &c : cases) EXPECT_EQ(safeJSON(c.in), c.out) << c.in.substr(0, 60);
}

// A kit request's body is checked once, whole; its parts are then cut out and re-encoded without
// being checked again. Cut that way they must give exactly what the checking path and the parsed
// value give: quotes after runs of backslashes, brackets inside strings, repeated and escaped names,
// white space everywhere, text that is not UTF-8.
TEST(SafeJson, ACheckedTextIsCutAndWrittenAsAnUncheckedOne) {
  // The third object names "a" three times, once as an escape, and brings its own options member,
  // so both repeats and the replacing of a member are covered. The fifth has a byte that is not
  // UTF-8 inside a name.
  const std::string objects[] = {
      R"({"a\\":"x\\","b\"":"\"","c":["]","}",{"d":"\\\"}"}],"e":1e5,"f":-0,"g":true,"h":null})",
      " {\n \"z\" : [ 1 , { \"y\" : \"}\" , \"x\" : [ ] } ] ,\t\"a\" : \"\\u05e9\" } ",
      R"({"a":1,"b":2,"\u0061":3,"options":{"guide":true},"a":4})",
      R"({"t":"</script>","\u2028":"\ud83d","k":"a\u0026b","n":[0.1,2.50,123456789012345678901]})",
      "{\"\xD7\xA9\xFF\":\"\xE2\x80\xA8\xE2\x80\xA6\",\"w\":\"\xF0\x9F\x98\x80\"}",
      R"({})",
      R"({"only":{"deep":[[[{"x":"]]]"}]]]}})",
  };
  for (const std::string &text : objects) {
    SCOPED_TRACE(text);
    // checkedMembers returns no error and relies on the text having been checked, so this has to
    // hold before it is called.
    ASSERT_TRUE(isJson(text));
    std::vector<RawMember> checked, unchecked;
    checkedMembers(text, checked);
    ASSERT_FALSE(objectMembers(text, unchecked));
    // The sizes must agree before the loop uses one index for both lists.
    ASSERT_EQ(checked.size(), unchecked.size());
    for (size_t k = 0; k < checked.size(); ++k) {
      EXPECT_EQ(checked[k].name, unchecked[k].name);
      EXPECT_EQ(checked[k].value, unchecked[k].value);
    }
    const std::string options = R"({"pages":true})";
    json parsed;
    ASSERT_FALSE(parseJson(text, parsed));
    // The expected text is made the long way: parse, set the options, write it all out. Assignment
    // adds the member where it is missing and replaces it where it exists, and canonicalWith has
    // to do the same straight from the text.
    parsed["options"] = json::parse(options);
    const std::string expected = canonical(parsed);
    // Whether the text is declared as checked may change how the work is done but not what comes
    // out, so both calls are held to the same result.
    EXPECT_EQ(canonicalWith(text, "options", options, Checked::yes), expected);
    EXPECT_EQ(canonicalWith(text, "options", options, Checked::no), expected);
  }
}

TEST(SafeJson, OutputNeverClosesAScriptElement) {
  const std::string nasty = R"({"t":"</script><script>alert(1)</script>","u":"<!--","v":"]]>"})";
  const std::string out = safeJSON(nasty);
  // Without this character neither a closing script tag nor the start of an HTML comment can
  // appear in the output, whatever the strings contain.
  EXPECT_EQ(out.find('<'), std::string::npos);
  EXPECT_EQ(out.find('>'), std::string::npos);
  // It still says the same.
  EXPECT_EQ(json::parse(out), json::parse(nasty));
}

// The request's options take the place of the kit's own; the two are not merged. With "{}" the
// kit's guide setting is gone and an empty object remains. The result is sorted and escaped like
// other text for a page, so guide comes before pages although the request has them reversed.
TEST(KitIntake, WithOptionsPutsTheRequestsOptionsIntoTheKit) {
  KitRequest kr;
  kr.kit = R"({"title":"<x>","options":{"guide":true},"stations":[{"n":1}],"minutes":45})";
  kr.options = "{}";
  EXPECT_EQ(withOptions(kr), R"({"minutes":45,"options":{},"stations":[{"n":1}],"title":"\u003cx\u003e"})");
  kr.options = R"({"pages":true,"guide":false})";
  EXPECT_EQ(withOptions(kr),
            R"({"minutes":45,"options":{"guide":false,"pages":true},"stations":[{"n":1}],"title":"\u003cx\u003e"})");
  // There is no member to set in a list, so the text is returned without options.
  kr.kit = "[1]";
  EXPECT_EQ(withOptions(kr), "[1]") << "a kit that is not an object is left as it is";
}

TEST(KitIntake, PrintStoresTheKitWithItsOptionsAndAnswersTheAddress) {
  Home home;
  auto app = makeApp(false);
  ordered_json k = kit();
  k["title"] = "</script>";
  Response res = post(*app, "/api/print", kitRequest(k));
  ASSERT_EQ(res.status, 200) << res.body;
  // The raw reply has the ampersand as an escape, since replies are written page-safe too. The
  // parsed value on the next line holds the plain character, which is what the page uses as the
  // address.
  EXPECT_EQ(res.body, "{\"url\":\"/print?k=" + app->token + "\\u0026auto=1\"}\n");
  EXPECT_EQ(parsed(res).at("url"), "/print?k=" + app->token + "&auto=1");
  const json stored = json::parse(app->kit);
  EXPECT_EQ(stored.at("options"), json::object()) << "no options: an empty object";
  EXPECT_EQ(app->kit.find('<'), std::string::npos);
  EXPECT_EQ(stored.at("title"), "</script>");
  // Encoding the stored text again changes nothing, so it can go into a page as it is, without
  // another pass.
  EXPECT_EQ(app->kit, safeJSON(app->kit)) << "stored in canonical form";

  const ordered_json options{{"guide", true}, {"pages", false},  {"keys", true},
                             {"hints", true}, {"labels", false}, {"diploma", true}};
  ASSERT_EQ(post(*app, "/api/print", kitRequest(kit(), game(), options)).status, 200);
  // The options are converted to the sorted json type, so that the comparison does not depend on
  // the order in which they were listed.
  EXPECT_EQ(json::parse(app->kit).at("options"), json(options));

  // A failing request leaves the stored kit as it was.
  const std::string before = app->kit;
  ordered_json bad = kit();
  // The kit can be decoded but is refused by valid, so the request fails after reading and before
  // anything is stored.
  bad["problems"] = 1;
  expectError(post(*app, "/api/print", kitRequest(bad)), 400, kNotReady);
  EXPECT_EQ(app->kit, before);
}

// The kit must be valid for this route too, but the game is what gets stored, sorted and escaped.
// The game can be any JSON value; what is asked of it is that it is not null and that its text has
// at least 10 bytes. The address has no auto part, unlike the one for printing.
TEST(KitIntake, PlayStoresOnlyAUsableGame) {
  Home home;
  auto app = makeApp(false);
  const ordered_json first{{"title", "</script><b>"}, {"stations", ordered_json::array()}};
  Response res = post(*app, "/api/play", kitRequest(kit(), first));
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(parsed(res).at("url"), "/play?k=" + app->token);
  EXPECT_EQ(app->game, R"({"stations":[],"title":"\u003c/script\u003e\u003cb\u003e"})");
  EXPECT_TRUE(app->kit.empty()) << "/api/play stores no kit";
  // Kept for the comparison after each refusal, so that a failed request which cleared or replaced
  // the game would be noticed.
  const std::string kept = app->game;

  const struct {
    const char *what;
    std::string body;
    std::string message;
  } refused[] = {
      {"game null", R"({"kit":)" + kit().dump() + R"(,"game":null})", kInvalid},
      {"game missing", R"({"kit":)" + kit().dump() + "}", kInvalid},
      {"game of 9 bytes", R"({"kit":)" + kit().dump() + R"(,"game":"1234567"})", kInvalid},
      {"kit not valid", kitRequest(kit(21), first), kTooManyStations},
      {"kit with problems",
       [] {
         // The lambda is called on the spot, because the table needs a finished string and the kit
         // has to be changed before it is put into a request.
         ordered_json k = kit();
         k["problems"] = 3;
         return kitRequest(k);
       }(),
       kNotReady},
  };
  for (const auto &c : refused) {
    expectError(post(*app, "/api/play", c.body), 400, c.message);
    EXPECT_EQ(app->game, kept) << c.what;
  }
  // Ten bytes are enough.
  ASSERT_EQ(post(*app, "/api/play", R"({"kit":)" + kit().dump() + R"(,"game":"12345678"})").status, 200);
  // The quotes count towards the length: eight digits and two quotes make ten bytes, while the
  // refused row with seven digits has nine.
  EXPECT_EQ(app->game, R"("12345678")");
}

// The Word route also stores its kit, so the print page can be opened afterwards. The figures are
// needed for the document alone and would make the stored text large, so they are taken out before
// storing.
TEST(KitIntake, AWordRequestStoresItsKitForThePrintPageWithoutTheFigures) {
  Home home;
  auto app = makeApp(false);
  // a 1 x 1 PNG
  const std::string png = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8/"
                          "5+hHgAHggJ/PchI7wAAAABJRU5ErkJggg==";
  const ordered_json figure{{"png", png}, {"mm", {40, 20}}};
  ordered_json k = kit(2);
  // The figure is put in the three places where it can occur: in a station's show, in a lock, and
  // in the kit's keyFigures.
  k["stations"][0]["show"] = {{"kind", "drawn"}, {"figure", figure}};
  k["stations"][1]["lock"] = {{"kind", "number"}, {"size", 2}, {"figure", figure}};
  k["keyFigures"] = {{"drawn", figure}};
  ASSERT_EQ(post(*app, "/api/docx", kitRequest(k)).status, 200);
  const json stored = json::parse(app->kit);
  // The search is case-sensitive, so it finds a leftover figure member but would miss the name
  // keyFigures with its capital F. That is why keyFigures has a check of its own below.
  EXPECT_EQ(app->kit.find("figure"), std::string::npos) << app->kit;
  // Just the pictures go: the show keeps its kind and the lock its size, which the print page
  // still reads.
  EXPECT_EQ(stored.at("stations").at(0).at("show").at("kind"), "drawn");
  EXPECT_EQ(stored.at("stations").at(1).at("lock").at("size"), 2);
  EXPECT_FALSE(stored.contains("keyFigures"));
}
