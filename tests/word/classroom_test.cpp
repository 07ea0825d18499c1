// The Word kit beyond one team with typed answers: kits that use none of it stay byte for byte as
// they were, empty locks on the station pages, more answers and the game master's code in the
// guide, each team's set in its route order, one team printed alone, the answer sheet, two station
// pages to a sheet and the next-envelope cards.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "support.h"
#include "word/blocks.h"
#include "word/document.h"

using namespace wordtest;

namespace {

std::string readFixture(const std::string &name) {
  std::ifstream in(std::string(RIDDLEHALL_SOURCE_DIR) + "/tests/word/fixtures/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

uint64_t fnv1a(std::string_view bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (const unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

PrintOptions sections(const std::string &list) {
  PrintOptions o;
  const bool all = list == "all";
  o.guide = all || list.find("guide") != std::string::npos;
  o.pages = all || list.find("pages") != std::string::npos;
  o.keys = all || list.find("keys") != std::string::npos;
  o.hints = all || list.find("hints") != std::string::npos;
  o.labels = all || list.find("labels") != std::string::npos;
  o.diploma = all || list.find("diploma") != std::string::npos;
  o.answers = list.find("answers") != std::string::npos;
  o.two = list.find("two") != std::string::npos;
  return o;
}

// The texts of the top-level paragraphs, in order.
std::vector<std::string> paragraphs(const std::string &xml) {
  std::vector<std::string> out;
  for (const Item &i : items(xml))
    if (i.kind == Item::Paragraph) out.push_back(i.text);
  return out;
}

// The station numbers of the station pages of a document, in order ("תחנה n" over each page; in
// halves the pages sit inside the cells of a table, so every paragraph is looked at).
std::vector<int> stationOrder(const std::string &xml) {
  static const std::regex kicker(R"(<w:t xml:space="preserve">תחנה (\d+) מתוך \d+</w:t>)");
  std::vector<int> out;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), kicker); it != std::sregex_iterator(); ++it)
    out.push_back(std::stoi((*it)[1]));
  return out;
}

Station typed(int64_t n) {
  Station st;
  st.n = n;
  st.type = "question";
  st.typeName = "שאלה או חידה";
  st.icon = "❓";
  st.title = "תחנה מספר " + std::to_string(n);
  st.how = "ענו על השאלה.";
  st.show.kind = "none";
  st.answer = std::to_string(n * 11);
  return st;
}

Station locked(int64_t n, std::string kind, int64_t size, std::vector<std::string> options = {}) {
  Station st = typed(n);
  st.lock = Lock{std::move(kind), size, std::move(options), std::nullopt};
  return st;
}

const PrintOptions kEverything = [] {
  PrintOptions o = sections("all");
  o.answers = true;
  return o;
}();

} // namespace

TEST(Unchanged, KitsWithoutTheNewMembersGiveTheSameDocument) {
  // document.xml as the builder wrote it before teams, locks and the new options existed (full and
  // limits since: the mirror-writing note went from the players' page to the guide, and a scramble
  // or final word of 13 letters or more keeps to one row of smaller boxes; every kit since: the
  // envelope labels say as the printed ones do when an envelope is opened, and the guide's table
  // heads are the printed guide's; since: the guide's level, table heading, final line and hint
  // lines, the notes of the key, hint and label sheets, the letter cards and "station n of m" as
  // printed, and the letter's column only with a final word)
  const Kit plain = loadKit("plain.json");
  EXPECT_EQ(word::documentXML(plain, sections("all")), readFixture("plain.document.xml"));
  const struct {
    const char *kit, *options;
    uint64_t hash;
  } cases[] = {
      {"plain.json", "all", 0x458c0b7e2a9beb7aull},     {"plain.json", "guide", 0xb8c0cf4f7797a499ull},
      {"plain.json", "pages", 0x8ee14ac5294145aeull},   {"plain.json", "labels", 0xacb583a3f3c0195full},
      {"plain.json", "hints", 0x98628f727f71b563ull},   {"sample.json", "all", 0x04a0588dbc0fc0d1ull},
      {"sample.json", "guide", 0x85caa4c4daf175e2ull},  {"sample.json", "pages", 0x2483da297868ce3full},
      {"sample.json", "labels", 0x942db9fe0ad94ee3ull}, {"sample.json", "hints", 0xb27d0052e239bfb0ull},
      {"full.json", "all", 0x46b3643b1ec1d295ull},      {"full.json", "guide", 0x7cf8c09bb790cb96ull},
      {"full.json", "pages", 0xda9cd315e598f26cull},    {"full.json", "labels", 0xd2688b632a851280ull},
      {"full.json", "hints", 0x3cf95aade63180beull},    {"limits.json", "all", 0x119527d857780f8bull},
      {"limits.json", "guide", 0xabee805b97f1be6cull},  {"limits.json", "pages", 0xb556889ff074d043ull},
      {"limits.json", "labels", 0x65e1deaafde7bf04ull}, {"limits.json", "hints", 0x2d01b36b3ece9548ull},
  };
  for (const auto &c : cases) {
    const Kit kit = loadKit(c.kit);
    PrintOptions o = sections(c.options);
    EXPECT_EQ(fnv1a(word::documentXML(kit, o)), c.hash) << c.kit << " " << c.options;
    o.team = 1; // a team to print alone means nothing to a kit of one team
    EXPECT_EQ(fnv1a(word::documentXML(kit, o)), c.hash) << c.kit << " " << c.options << " team 1";
  }
}

TEST(Locks, StandInPlaceOfTheAnswerLine) {
  const struct {
    Station station;
    std::vector<std::string> after; // the paragraphs after the instruction, tables as "[table]"
    size_t boxes;                   // empty boxes to write in
  } cases[] = {
      {typed(1), {"התשובה: ________________________"}, 0},
      {locked(2, "text", 0), {"התשובה: ________________________"}, 0},
      {locked(3, "number", 4), {"הקוד למנעול הספרות:", "[table]", ""}, 4},
      {locked(4, "direction", 12), {"הקוד למנעול הכיוונים:", "[table]", "", "↑   ↓   →   ←"}, 12},
      {locked(5, "color", 3),
       {"הקוד למנעול הצבעים:", "◯  ◯  ◯", "● אדום    ● כתום    ● צהוב    ● ירוק    ● כחול    ● סגול"},
       0},
      {locked(6, "choice", 0, {"המכבים", "היוונים & <הרומאים>"}),
       {"סמנו את התשובה הנכונה:", "□  1. המכבים", "□  2. היוונים & <הרומאים>"},
       0},
      // the dots of each row from the right, so that 1 stands at the top left as on a phone
      {locked(7, "pattern", 5),
       {"הקו למנעול התבנית:", "●3      ●2      ●1", "●6      ●5      ●4", "●9      ●8      ●7"},
       0},
      {locked(8, "word", 5), {"הקוד למנעול המילה:", "[table]", ""}, 5},
  };
  for (const auto &c : cases) {
    const auto list = items(word::stationPage(c.station));
    auto text = outline(list);
    const auto from = std::find(text.begin(), text.end(), "ענו על השאלה.") + 1;
    EXPECT_EQ(std::vector<std::string>(from, text.end()), c.after) << c.station.n;
    size_t boxes = 0;
    for (const Item &i : list)
      if (i.kind == Item::TableItem)
        for (const auto &row : i.table.cells) boxes += row.size();
    EXPECT_EQ(boxes, c.boxes) << c.station.n;
  }
  // the colours of the legend are the colours named
  const std::string legend = word::stationPage(locked(5, "color", 3));
  for (const char *hex : {"D32F2F", "F57C00", "FBC02D", "388E3C", "1976D2", "7B1FA2"})
    EXPECT_GT(count(legend, std::string("<w:color w:val=\"") + hex + "\"/>"), 0u) << hex;
}

TEST(Guide, AnswersAlternativesLocksAndTheGameMastersCode) {
  Kit kit;
  kit.title = "חדר";
  kit.minutes = 20;
  kit.stations = {typed(1), locked(2, "direction", 3), locked(3, "choice", 0, {"כן", "לא"}), locked(4, "number", 2)};
  kit.stations[0].alts = {"אחת עשרה", "11.0"};
  kit.stations[1].answer = "↑ ↓ ←";
  kit.stations[2].answer = "לא";
  kit.stations[2].code = "2";
  std::string out;
  word::guideSection(out, kit);
  const auto list = items(out);
  const auto table = std::find_if(list.begin(), list.end(), [](const Item &i) { return i.kind == Item::TableItem; });
  ASSERT_NE(table, list.end());
  const auto &cells = table->table.cells;
  EXPECT_EQ(cells[1][2], "11\nתשובות נוספות: אחת עשרה · 11.0");
  EXPECT_EQ(cells[2][2], "↑ ↓ ←\nמנעול כיוונים");
  EXPECT_EQ(cells[3][2], "לא\nבחירה מכמה אפשרויות · אפשרות מספר 2");
  EXPECT_EQ(cells[4][2], "44\nמנעול ספרות");
  EXPECT_EQ(count(out, "קוד מנהל המשחק"), 0u);

  kit.gm = "0042";
  out.clear();
  word::guideSection(out, kit);
  EXPECT_EQ(paragraphs(out)[3], "קוד מנהל המשחק (לפתיחת לוח הבקרה במשחק שעל המסך): 0042");
}

TEST(Teams, EachTeamsSetFollowsItsRoute) {
  const Kit kit = loadKit("teams.json"); // 6 stations, 3 teams starting at 1, 3 and 5; the second unnamed
  ASSERT_EQ(kit.teams.size(), 3u);
  PrintOptions o;
  o.pages = true;
  const std::string xml = word::documentXML(kit, o);
  std::vector<int> expected;
  for (const Team &t : kit.teams)
    for (const int64_t n : t.route) expected.push_back(static_cast<int>(n));
  EXPECT_EQ(stationOrder(xml), expected);
  // every page of a set, opening and final page included, carries its team's name
  const auto text = paragraphs(xml);
  EXPECT_EQ(std::count(text.begin(), text.end(), "אריות"), 8);
  EXPECT_EQ(std::count(text.begin(), text.end(), "קבוצה 2"), 8);
  EXPECT_EQ(std::count(text.begin(), text.end(), "נשרים"), 8);
  // a team's puzzles are its own draw: the second team's scramble is the one drawn for it
  const Station &scramble = kit.stations[2];
  ASSERT_EQ(scramble.show.kind, "scramble");
  const Show &own = kit.teams[1].shows[2];
  ASSERT_NE(own.text, scramble.show.text);
  std::string page;
  word::stationPage(page, scramble, own, "קבוצה 2", false);
  std::string letters;
  for (const auto &t : items(page))
    if (t.kind == Item::TableItem)
      for (const auto &row : t.table.cells)
        for (const auto &cell : row)
          if (cell != "\u00A0") letters += cell; // the boxes that complete a line
  std::string drawn;
  for (const char c : own.text)
    if (c != ' ') drawn += c;
  EXPECT_EQ(letters, drawn);
}

TEST(Teams, LabelsSayAfterWhichStationOfTheRouteTheyOpen) {
  const Kit kit = loadKit("teams.json");
  for (size_t t = 0; t < kit.teams.size(); ++t) {
    std::string out;
    word::labelsSection(out, kit, word::setOf(kit, static_cast<int64_t>(t)), false);
    const auto list = items(out);
    const Table &labels =
        std::find_if(list.begin(), list.end(), [](const Item &i) { return i.kind == Item::TableItem; })->table;
    std::vector<std::string> cards;
    for (const auto &row : labels.cells)
      for (const auto &cell : row) cards.push_back(cell);
    const auto &route = kit.teams[t].route;
    for (size_t i = 0; i < route.size(); ++i) {
      const Station &st = kit.stations[route[i] - 1];
      const std::string rule = i == 0 ? "פותחים בהתחלה" : "פותחים רק אחרי תחנה " + std::to_string(route[i - 1]);
      EXPECT_EQ(cards[i], "תחנה " + std::to_string(st.n) + "\n" + st.title + "\n" + rule + "\n" +
                              word::setOf(kit, static_cast<int64_t>(t)).name)
          << "team " << t << " card " << i;
    }
  }
}

TEST(Teams, OneTeamAloneAndTheOrganizersSheets) {
  const Kit kit = loadKit("teams.json");
  const struct {
    int64_t team;
    bool organizer;              // the guide and the answer sheet are in
    std::vector<std::string> in; // team names that appear
  } cases[] = {
      {-1, true, {"אריות", "קבוצה 2", "נשרים"}},
      {0, false, {"אריות"}},
      {2, false, {"נשרים"}},
      {3, true, {"אריות", "קבוצה 2", "נשרים"}}, // no such team: every set
  };
  for (const auto &c : cases) {
    PrintOptions o = kEverything;
    o.team = c.team;
    const std::string xml = word::documentXML(kit, o);
    EXPECT_EQ(count(xml, "מדריך למארגן") > 0, c.organizer) << c.team;
    EXPECT_EQ(count(xml, "דף תשובות") > 0, c.organizer) << c.team;
    for (const char *name : {"אריות", "קבוצה 2", "נשרים"}) {
      const bool wanted = std::find(c.in.begin(), c.in.end(), name) != c.in.end();
      EXPECT_EQ(count(xml, std::string(">") + name + "<") > 0, wanted) << c.team << " " << name;
    }
    // each set has its opening page and its diploma
    const size_t sets = c.in.size();
    EXPECT_EQ(count(xml, ">חדר בריחה<"), sets) << c.team;
    EXPECT_EQ(count(xml, ">ברחתם!<"), sets) << c.team;
  }
}

TEST(AnswerSheet, EveryAnswerLetterHidingPlaceAndRoute) {
  const Kit kit = loadKit("teams.json");
  std::string out;
  word::answersSection(out, kit);
  const auto list = items(out);
  const auto text = outline(list);
  EXPECT_EQ(text[0], "דף תשובות");
  EXPECT_EQ(text[1], "חנוכה בכיתה · לא להראות למשתתפים!");
  EXPECT_EQ(text[2], "קוד מנהל המשחק: 2468");
  const Table &answers = list[3].table;
  ASSERT_EQ(answers.cells.size(), 7u);
  EXPECT_EQ(answers.cells[0], (std::vector<std::string>{"תחנה", "התשובה / הקוד", "אות", "איפה מחביאים אותה"}));
  EXPECT_EQ(answers.cells[1][1], "1948\nתשובות נוספות: תש״ח · תשח");
  EXPECT_EQ(answers.cells[3][1], "↑ ↑ → ↓ ← →\nמנעול כיוונים");
  EXPECT_EQ(answers.cells[3][3], "—"); // no hiding place written
  EXPECT_EQ(answers.cells[5][1], "המכבים\nבחירה מכמה אפשרויות · אפשרות מספר 1");
  EXPECT_NE(std::find(text.begin(), text.end(), "המילה הסודית: \"מכבים\""), text.end());
  const Table &routes = list.back().table;
  EXPECT_EQ(routes.cells, (std::vector<std::vector<std::string>>{{"קבוצה", "מתחילה בתחנה", "סדר התחנות"},
                                                                 {"אריות", "1", "1 ← 2 ← 3 ← 4 ← 5 ← 6"},
                                                                 {"קבוצה 2", "3", "3 ← 4 ← 5 ← 6 ← 1 ← 2"},
                                                                 {"נשרים", "5", "5 ← 6 ← 1 ← 2 ← 3 ← 4"}}));

  // without a final word the letters column goes, and without teams the routes
  Kit one = loadKit("plain.json");
  out.clear();
  word::answersSection(out, one);
  const auto plain = items(out);
  EXPECT_EQ(plain[2].table.cells[0], (std::vector<std::string>{"תחנה", "התשובה / הקוד", "איפה מחביאים אותה"}));
  EXPECT_EQ(count(out, "מסלולי הקבוצות"), 0u);
}

TEST(NextCards, TheLinesOfTheKitInTheRoutesOrder) {
  // The engine writes each team's lines (tests/engine); the cards print them as they are, in the
  // team's route order, and only where a line says something.
  Kit kit = loadKit("teams.json");
  ASSERT_EQ(kit.teams.size(), 3u);
  kit.teams[1].nextLines = {"שורה 1", "", "שורה 3", "שורה 4 & <5>", "שורה 5", "שורה 6"};
  std::string out;
  word::nextCardsSection(out, kit, word::setOf(kit, 1), false);
  const auto list = items(out);
  EXPECT_EQ(outline(list)[1], "כרטיסי המעטפה הבאה");
  std::vector<std::string> cards;
  for (const auto &row : list.back().table.cells)
    for (const auto &cell : row)
      if (!cell.empty()) cards.push_back(cell);
  EXPECT_EQ(cards, (std::vector<std::string>{"אחרי תחנה 3\nשורה 3\nקבוצה 2", "אחרי תחנה 4\nשורה 4 & <5>\nקבוצה 2",
                                             "אחרי תחנה 5\nשורה 5\nקבוצה 2", "אחרי תחנה 6\nשורה 6\nקבוצה 2",
                                             "אחרי תחנה 1\nשורה 1\nקבוצה 2"}));

  // a kit without lines for the team (or with none to say) has no such cards
  kit.teams[1].nextLines.clear();
  out.clear();
  word::nextCardsSection(out, kit, word::setOf(kit, 1), false);
  EXPECT_EQ(out, "");
  // and without teams the stations' own lines, in station order
  Kit one = loadKit("plain.json");
  one.stations[1].nextLine = "המעטפה הבאה: במגירה";
  word::nextCardsSection(out, one, word::setOf(one, -1), false);
  EXPECT_EQ(count(out, "במגירה"), 1u);
  EXPECT_EQ(count(out, "אחרי תחנה 2"), 1u);
  EXPECT_EQ(count(out, "אחרי תחנה 1"), 0u);
}

TEST(Teams, EachTeamsChoiceOptionsInItsOwnOrder) {
  Kit kit = loadKit("teams.json");
  // station 5 is a choice of three, המכבים the right one; team 2 sees them in another order, team 3's
  // list is not the station's options and so goes unused
  kit.teams[0].choices = {{}, {}, {}, {}, {"המכבים", "היוונים", "הרומאים"}, {}};
  kit.teams[1].choices = {{}, {}, {}, {}, {"הרומאים", "היוונים", "המכבים"}, {}};
  kit.teams[2].choices = {{}, {}, {}, {}, {"הרומאים", "היוונים", "x"}, {}};
  EXPECT_EQ(choicesOf(kit, 1, 5), (std::vector<std::string>{"הרומאים", "היוונים", "המכבים"}));
  EXPECT_EQ(choicesOf(kit, 2, 5), kit.stations[4].lock->options);
  EXPECT_TRUE(choicesOf(kit, 1, 4).empty() || choicesOf(kit, 1, 4) == kit.stations[3].lock->options);

  std::string out;
  word::answersSection(out, kit);
  EXPECT_EQ(items(out)[3].table.cells[5][1],
            "המכבים\nבחירה מכמה אפשרויות · אפשרות מספר אריות: 1, קבוצה 2: 3, נשרים: 1");
  // each team's page lists the options as that team sees them
  const auto optionsOn = [&](int64_t team) {
    std::string pages;
    word::puzzlePagesSection(pages, kit, word::setOf(kit, team), false);
    std::vector<std::string> seen;
    for (const std::string &line : outline(items(pages)))
      if (line.rfind("□", 0) == 0) seen.push_back(line);
    return seen;
  };
  EXPECT_EQ(optionsOn(0), (std::vector<std::string>{"□  1. המכבים", "□  2. היוונים", "□  3. הרומאים"}));
  EXPECT_EQ(optionsOn(1), (std::vector<std::string>{"□  1. הרומאים", "□  2. היוונים", "□  3. המכבים"}));
  EXPECT_EQ(optionsOn(2), optionsOn(0));
}

TEST(NextCards, AChoiceOfTheirOwnThatGoesWithTheHintCardsWhenUnset) {
  const Kit kit = loadKit("teams.json");
  const auto has = [&](const PrintOptions &o) {
    const std::string xml = word::documentXML(kit, o);
    return std::pair(xml.find("כרטיסי רמזים") != std::string::npos,
                     xml.find("כרטיסי המעטפה הבאה") != std::string::npos);
  };
  PrintOptions o;
  EXPECT_EQ(has(o), std::pair(false, false));
  o.hints = true;
  EXPECT_EQ(has(o), std::pair(true, true)); // unset: with the hint cards, as always
  o.next = false;
  EXPECT_EQ(has(o), std::pair(true, false));
  o.hints = false, o.next = true;
  EXPECT_EQ(has(o), std::pair(false, true));
  // alone, the next-envelope cards start on a page of their own, after the pages before them
  o.pages = true;
  const std::string xml = word::documentXML(kit, o);
  const size_t at = xml.find("כרטיסי המעטפה הבאה");
  EXPECT_NE(xml.rfind(word::kPageBreak, at), std::string::npos);
}

TEST(TwoToASheet, StationPagesInHalvesOfFixedHeight) {
  const struct {
    const char *kit;
    size_t stations, sets;
  } cases[] = {{"sample.json", 6, 1}, {"full.json", 20, 1}, {"teams.json", 6, 3}, {"plain.json", 3, 1}};
  for (const auto &c : cases) {
    const Kit kit = loadKit(c.kit);
    PrintOptions o;
    o.pages = o.two = true;
    const std::string xml = word::documentXML(kit, o);
    const size_t sheets = (c.stations + 1) / 2;
    EXPECT_EQ(count(xml, R"(<w:trHeight w:val="7000" w:hRule="atLeast"/>)"), c.stations * c.sets) << c.kit;
    EXPECT_EQ(count(xml, R"(<w:top w:val="dashed")"), c.stations / 2 * c.sets) << c.kit;
    // a break before each sheet of halves and before the final page
    EXPECT_EQ(count(xml, word::kPageBreak), (sheets + (kit.final ? 1 : 0)) * c.sets + (c.sets - 1)) << c.kit;
    // every table inside a half has a width of its own; the tables of the opening and final pages
    // stay as they are on whole pages
    const std::string whole = word::documentXML(kit, sections("pages"));
    const std::string bare = "<w:tbl><w:tblPr><w:bidiVisual/><w:jc", sized = "<w:tbl><w:tblPr><w:bidiVisual/><w:tblW";
    EXPECT_EQ(count(xml, sized) - sheets * c.sets, count(whole, bare) - count(xml, bare)) << c.kit;
  }
}

TEST(Teams, ColoursPlacesAndTheSetUpSheet) {
  Kit kit = loadKit("teams.json"); // 6 stations, 3 teams starting at 1, 3 and 5; the second unnamed
  const TeamColor colours[] = {{"אדום", "#c62828", "●"}, {"כחול", "#1565c0", "■"}, {"צהוב", "#f9c80e", "▲"}};
  for (size_t t = 0; t < 3; ++t) {
    kit.teams[t].color = colours[t];
    for (const Station &st : kit.stations) kit.teams[t].places.push_back(st.hide);
  }
  kit.teams[2].places[3] = "בארון של הצהובים";
  const std::string labels[] = {"● אריות · אדום", "■ קבוצה 2 · כחול", "▲ נשרים · צהוב"};
  for (size_t t = 0; t < 3; ++t) EXPECT_EQ(word::setOf(kit, static_cast<int64_t>(t)).name, labels[t]);

  // every page of a set carries the team's mark, name and colour
  PrintOptions o;
  o.pages = true;
  const auto pages = paragraphs(word::documentXML(kit, o));
  for (const std::string &l : labels) EXPECT_EQ(std::count(pages.begin(), pages.end(), l), 8) << l;

  // the guide says how to set up, names each team's own place, and the set-up sheet follows it
  o = PrintOptions{};
  o.guide = true;
  const std::string xml = word::documentXML(kit, o);
  const auto text = paragraphs(xml);
  const auto has = [&](const std::string &line) { return std::find(text.begin(), text.end(), line) != text.end(); };
  EXPECT_TRUE(has("2. מכינים לכל קבוצה מעטפה (או קופסה) לכל תחנה, בצבע של הקבוצה, ומדביקים עליה את התווית שלה. על כל "
                  "תווית ועל כל דף מודפסים שם הקבוצה, הצבע שלה והסימן שלה (● אדום, ■ כחול, ▲ צהוב)."));
  EXPECT_TRUE(has("הכנה ואיפוס"));
  std::vector<Table> tables;
  for (const Item &i : items(xml))
    if (i.kind == Item::TableItem) tables.push_back(i.table);
  ASSERT_GE(tables.size(), 3u);
  const Table &guide = tables[0];
  const std::string fourth = guide.cells[4].back();
  EXPECT_NE(fourth.find("▲ נשרים · צהוב: בארון של הצהובים"), std::string::npos) << fourth;
  EXPECT_NE(fourth.find("● אריות · אדום: " + (kit.stations[3].hide.empty() ? std::string("—") : kit.stations[3].hide)),
            std::string::npos)
      << fourth;
  const Table &setup = tables.back();
  ASSERT_EQ(setup.cells[0], (std::vector<std::string>{"מקום ההחבאה", "המעטפות שם"}));
  EXPECT_EQ(setup.cells[1][0], "ביד, בהתחלה (עם דף הפתיחה)");
  size_t envelopes = 0;
  for (size_t r = 1; r < setup.cells.size(); ++r) {
    const std::string &cell = setup.cells[r][1];
    for (size_t at = 0; (at = cell.find("□ ", at)) != std::string::npos; at += 2) ++envelopes;
    if (setup.cells[r][0] == "בארון של הצהובים") {
      EXPECT_EQ(cell, "□ ▲ נשרים · צהוב · תחנה 4 (" + kit.stations[3].title + ")");
    }
  }
  EXPECT_EQ(envelopes, 3 * kit.stations.size()) << "every team's envelope of every station, once";
  EXPECT_TRUE(has("כדי לשחק שוב"));

  // one team alone, or a kit whose teams have no colours: no set-up sheet
  o.team = 1;
  EXPECT_EQ(word::documentXML(kit, o).find("הכנה ואיפוס"), std::string::npos);
  o.team = -1;
  EXPECT_EQ(word::documentXML(loadKit("teams.json"), o).find("הכנה ואיפוס"), std::string::npos);
}
