// Strict decoding of the kit and its limits; see kit.h.
#include "kit.h"

#include "json_util.h"

#include <algorithm>

namespace {

bool read(const json &v, Grid &g);
bool read(const json &v, Show &s);
bool read(const json &v, Station &s);
bool read(const json &v, Final &f);
bool read(const json &v, Keys &k);
bool read(const json &v, Lock &l);
bool read(const json &v, Team &t);
bool read(const json &v, TeamColor &c);

// Each reader leaves its target untouched for null and fails for a value of the wrong type.
bool read(const json &v, std::string &out) {
  if (v.is_null()) return true;
  if (!v.is_string()) return false;
  out = v.get<std::string>();
  return true;
}

bool read(const json &v, int64_t &out) {
  if (v.is_null()) return true;
  if (v.is_number_integer() && !v.is_number_unsigned()) {
    out = v.get<int64_t>();
    return true;
  }
  if (v.is_number_unsigned() && v.get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX)) {
    out = static_cast<int64_t>(v.get<uint64_t>());
    return true;
  }
  return false;
}

bool read(const json &v, bool &out) {
  if (v.is_null()) return true;
  if (!v.is_boolean()) return false;
  out = v.get<bool>();
  return true;
}

template <class T> bool read(const json &v, std::vector<T> &out) {
  if (v.is_null()) return true;
  if (!v.is_array()) return false;
  out.assign(v.size(), T{});
  for (size_t i = 0; i < v.size(); ++i)
    if (!read(v[i], out[i])) return false;
  return true;
}

template <class T> bool read(const json &v, std::optional<T> &out) {
  if (v.is_null()) return true;
  out.emplace();
  return read(v, *out);
}

// Reads the named member when the object has it.
template <class T> bool member(const json &obj, const char *name, T &out) {
  const auto it = obj.find(name);
  return it == obj.end() || read(*it, out);
}

bool read(const json &v, Grid &g) {
  if (v.is_null()) return true;
  return v.is_object() && member(v, "size", g.size) && member(v, "cells", g.cells) && member(v, "cols", g.cols) &&
         member(v, "coords", g.coords) && member(v, "breaks", g.breaks);
}

bool read(const json &v, Show &s) {
  if (v.is_null()) return true;
  return v.is_object() && member(v, "kind", s.kind) && member(v, "text", s.text) && member(v, "reversed", s.reversed) &&
         member(v, "groups", s.groups) && member(v, "grid", s.grid);
}

bool read(const json &v, Station &s) {
  if (v.is_null()) return true;
  return v.is_object() && member(v, "n", s.n) && member(v, "type", s.type) && member(v, "typeName", s.typeName) &&
         member(v, "icon", s.icon) && member(v, "title", s.title) && member(v, "how", s.how) &&
         member(v, "clue", s.clue) && member(v, "show", s.show) && member(v, "answer", s.answer) &&
         member(v, "numeric", s.numeric) && member(v, "hints", s.hints) && member(v, "hide", s.hide) &&
         member(v, "piece", s.piece) && member(v, "alts", s.alts) && member(v, "lock", s.lock) &&
         member(v, "code", s.code) && member(v, "next", s.next) && member(v, "nextLine", s.nextLine);
}

bool read(const json &v, Lock &l) {
  if (v.is_null()) return true;
  return v.is_object() && member(v, "kind", l.kind) && member(v, "size", l.size) && member(v, "options", l.options);
}

bool read(const json &v, TeamColor &c) {
  if (v.is_null()) return true;
  return v.is_object() && member(v, "name", c.name) && member(v, "hex", c.hex) && member(v, "mark", c.mark);
}

bool read(const json &v, Team &t) {
  if (v.is_null()) return true;
  return v.is_object() && member(v, "name", t.name) && member(v, "start", t.start) && member(v, "route", t.route) &&
         member(v, "shows", t.shows) && member(v, "color", t.color) && member(v, "places", t.places) &&
         member(v, "nextLines", t.nextLines) && member(v, "choices", t.choices);
}

bool read(const json &v, Final &f) {
  if (v.is_null()) return true;
  return v.is_object() && member(v, "letters", f.letters) && member(v, "word", f.word) && member(v, "clue", f.clue);
}

bool read(const json &v, Keys &k) {
  if (v.is_null()) return true;
  return v.is_object() && member(v, "atbash", k.atbash) && member(v, "numbers", k.numbers) &&
         member(v, "gematria", k.gematria) && member(v, "grid", k.grid);
}

bool read(const json &v, Kit &k) {
  if (v.is_null()) return true;
  return v.is_object() && member(v, "title", k.title) && member(v, "theme", k.theme) && member(v, "level", k.level) &&
         member(v, "story", k.story) && member(v, "goal", k.goal) && member(v, "minutes", k.minutes) &&
         member(v, "players", k.players) && member(v, "stations", k.stations) && member(v, "final", k.final) &&
         member(v, "message", k.message) && member(v, "keys", k.keys) && member(v, "problems", k.problems) &&
         member(v, "gm", k.gm) && member(v, "nextCards", k.nextCards) && member(v, "teams", k.teams);
}

bool longer(const std::string &text, size_t limit) { return codePoints(text) > limit; }

// The limits a kit must keep. The editor's engine holds the same numbers (EZ.LIMITS) and marks
// whatever breaks them before a kit is ever sent; texts are counted in characters (code points).
constexpr size_t kMaxStations = 20;
constexpr size_t kTitle = 80, kStory = 2000, kGoal = 600, kMessage = 600, kPlayers = 80;
constexpr size_t kStationTitle = 80, kClue = 600, kAnswer = 120, kHide = 200, kHow = 300, kHint = 300;
constexpr size_t kHints = 6, kPiece = 30, kGroups = 40, kCoords = 40;
constexpr int64_t kGridMin = 3, kGridMax = 14;
constexpr size_t kFinalLetters = 30, kFinalWord = 60, kFinalClue = 200;
constexpr size_t kAlts = 5, kTeams = 8, kTeamName = 40;
constexpr size_t kNextLine = kHide + 100; // "the next envelope: " and a hiding place
constexpr int64_t kDigits = 8, kMovesMin = 2, kMovesMax = 12, kColorsMin = 2, kColorsMax = 8;
constexpr int64_t kChoicesMin = 2, kChoicesMax = 6, kGmMin = 4, kGmMax = 8;

// Whether the text holds nothing but white space.
bool blank(const std::string &text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

// "החדר לא תקין: " and what is wrong.
Error invalid(const std::string &what) { return Error(std::string(kInvalidRoom) + ": " + what); }

std::string num(size_t n) { return std::to_string(n); }

// The first limit that a puzzle's drawing breaks; `of` names its station (" של תחנה 3").
Error showError(const Show &show, const std::string &of) {
  if (const auto &g = show.grid) {
    if (g->size < kGridMin || g->size > kGridMax)
      return invalid("לוח האותיות" + of + " צריך להיות בגודל " + std::to_string(kGridMin) + " עד " +
                     std::to_string(kGridMax));
    bool square = static_cast<int64_t>(g->cells.size()) == g->size;
    for (const auto &row : g->cells) square = square && static_cast<int64_t>(row.size()) == g->size;
    if (!square) return invalid("לוח האותיות" + of + " לא מרובע");
    if (g->coords.size() > kCoords) return invalid("בלוח האותיות" + of + " מוסתרות יותר מ-" + num(kCoords) + " אותיות");
  }
  if (show.groups.size() > kGroups) return invalid("ההודעה" + of + " ארוכה מ-" + num(kGroups) + " מילים");
  return Error();
}

std::string range(int64_t low, int64_t high) { return std::to_string(low) + " עד " + std::to_string(high); }

// The first limit that the lock of the station at position n breaks.
Error lockError(const Lock &lock, size_t n) {
  const std::string of = " של תחנה " + num(n);
  const auto within = [](int64_t v, int64_t low, int64_t high) { return v >= low && v <= high; };
  if (lock.kind == "text") return Error();
  if (lock.kind == "number") {
    if (!within(lock.size, 1, kDigits))
      return invalid("במנעול הספרות" + of + " צריכות להיות " + range(1, kDigits) + " ספרות");
  } else if (lock.kind == "direction") {
    if (!within(lock.size, kMovesMin, kMovesMax))
      return invalid("במנעול הכיוונים" + of + " צריכים להיות " + range(kMovesMin, kMovesMax) + " כיוונים");
  } else if (lock.kind == "color") {
    if (!within(lock.size, kColorsMin, kColorsMax))
      return invalid("במנעול הצבעים" + of + " צריכים להיות " + range(kColorsMin, kColorsMax) + " צבעים");
  } else if (lock.kind == "choice") {
    if (!within(static_cast<int64_t>(lock.options.size()), kChoicesMin, kChoicesMax))
      return invalid("בבחירה" + of + " צריכות להיות " + range(kChoicesMin, kChoicesMax) + " אפשרויות");
    for (size_t k = 0; k < lock.options.size(); ++k) {
      if (blank(lock.options[k])) return invalid("אפשרות " + num(k + 1) + of + " ריקה");
      if (longer(lock.options[k], kAnswer))
        return invalid("אפשרות " + num(k + 1) + of + " ארוכה מ-" + num(kAnswer) + " תווים");
    }
  } else {
    return invalid("סוג המנעול" + of + " לא מוכר");
  }
  return Error();
}

// The first limit that team k (from 1) breaks in a kit of `stations` stations.
Error teamError(const Team &team, size_t k, size_t stations) {
  const std::string name = "קבוצה " + num(k);
  if (longer(team.name, kTeamName)) return invalid("שם " + name + " ארוך מ-" + num(kTeamName) + " תווים");
  std::vector<bool> seen(stations, false);
  bool whole = team.route.size() == stations;
  for (const int64_t n : team.route) {
    const bool inside = n >= 1 && static_cast<size_t>(n) <= stations;
    whole = whole && inside && !seen[static_cast<size_t>(n - 1)];
    if (inside) seen[static_cast<size_t>(n - 1)] = true;
  }
  if (!whole) return invalid("המסלול של " + name + " לא עובר בכל תחנה פעם אחת");
  if (team.start != team.route.front()) return invalid("המסלול של " + name + " לא מתחיל בתחנה שבה היא מתחילה");
  if (team.shows.size() != stations) return invalid("החידות של " + name + " לא מתאימות לתחנות");
  if (!team.places.empty() && team.places.size() != stations)
    return invalid("מקומות ההחבאה של " + name + " לא מתאימים לתחנות");
  for (const std::string &place : team.places)
    if (longer(place, kHide)) return invalid("מקום החבאה של " + name + " ארוך מ-" + num(kHide) + " תווים");
  if (longer(team.color.name, kTeamName) || longer(team.color.mark, 4)) return invalid("הצבע של " + name + " לא תקין");
  for (size_t i = 0; i < stations; ++i)
    if (Error e = showError(team.shows[i], " של תחנה " + num(i + 1) + " ל" + name)) return e;
  if (!team.nextLines.empty() && team.nextLines.size() != stations)
    return invalid("כרטיסי המעטפה הבאה של " + name + " לא מתאימים לתחנות");
  for (size_t i = 0; i < team.nextLines.size(); ++i)
    if (longer(team.nextLines[i], kNextLine))
      return invalid("כרטיס המעטפה הבאה של תחנה " + num(i + 1) + " ל" + name + " ארוך מ-" + num(kNextLine) + " תווים");
  return Error();
}

// The first limit that the station at position n (from 1) breaks, as a refusal; none when it keeps them.
Error stationError(const Station &s, size_t n) {
  const std::string of = " של תחנה " + num(n);
  // routes, team draws and labels name a station by its number, which is its place in the kit
  if (s.n != static_cast<int64_t>(n)) return invalid("המספר" + of + " צריך להיות " + num(n));
  if (longer(s.title, kStationTitle)) return invalid("שם תחנה " + num(n) + " ארוך מ-" + num(kStationTitle) + " תווים");
  if (longer(s.clue, kClue))
    return invalid(s.type == "question" ? "השאלה" + of + " ארוכה מ-" + num(kClue) + " תווים"
                                        : "השאלה או הרמז" + of + " ארוכים מ-" + num(kClue) + " תווים");
  if (longer(s.answer, kAnswer)) return invalid("התשובה" + of + " ארוכה מ-" + num(kAnswer) + " תווים");
  if (longer(s.hide, kHide)) return invalid("מקום ההחבאה" + of + " ארוך מ-" + num(kHide) + " תווים");
  if (longer(s.nextLine, kNextLine)) return invalid("כרטיס המעטפה הבאה" + of + " ארוך מ-" + num(kNextLine) + " תווים");
  if (longer(s.how, kHow)) return invalid("ההוראה לשחקנים" + of + " ארוכה מ-" + num(kHow) + " תווים");
  if (s.hints.size() > kHints) return invalid("בתחנה " + num(n) + " יש יותר מ-" + num(kHints) + " רמזים");
  if (s.piece.size() > kPiece)
    return invalid("בתחנה " + num(n) + " יש יותר מ-" + num(kPiece) + " אותיות של המילה הסודית");
  for (size_t k = 0; k < s.hints.size(); ++k)
    if (longer(s.hints[k], kHint)) return invalid("רמז " + num(k + 1) + of + " ארוך מ-" + num(kHint) + " תווים");
  if (Error e = showError(s.show, of)) return e;
  if (s.alts.size() > kAlts) return invalid("בתחנה " + num(n) + " יש יותר מ-" + num(kAlts) + " תשובות נוספות");
  for (size_t k = 0; k < s.alts.size(); ++k)
    if (longer(s.alts[k], kAnswer))
      return invalid("תשובה נוספת " + num(k + 1) + of + " ארוכה מ-" + num(kAnswer) + " תווים");
  if (s.lock) return lockError(*s.lock, n);
  return Error();
}

} // namespace

Error decodeKitValue(const json &value, Kit &kit) {
  kit = Kit{};
  if (!read(value, kit)) {
    kit = Kit{};
    return Error(kInvalidRoom);
  }
  return Error();
}

Error decodeKit(std::string_view text, Kit &kit, Checked checked) {
  json v;
  // Only the members read above are built; anything else in the kit is checked but never decoded.
  if (parseJsonMembers(text, v,
                       {"title", "theme", "level", "story", "goal", "minutes", "players", "stations", "final",
                        "message", "keys", "problems", "gm", "nextCards", "teams"},
                       checked)) {
    kit = Kit{};
    return Error(kInvalidRoom);
  }
  return decodeKitValue(v, kit);
}

Error valid(const Kit &kit) {
  if (kit.stations.empty()) return Error("הוסיפו לפחות תחנה אחת");
  if (kit.stations.size() > kMaxStations) return invalid("יש בו יותר מ-" + num(kMaxStations) + " תחנות");
  if (longer(kit.title, kTitle)) return invalid("שם החדר ארוך מ-" + num(kTitle) + " תווים");
  if (longer(kit.story, kStory)) return invalid("סיפור הפתיחה ארוך מ-" + num(kStory) + " תווים");
  if (longer(kit.goal, kGoal)) return invalid("המשימה ארוכה מ-" + num(kGoal) + " תווים");
  if (longer(kit.message, kMessage)) return invalid("הודעת הניצחון ארוכה מ-" + num(kMessage) + " תווים");
  if (longer(kit.players, kPlayers)) return invalid("השדה \"למי\" ארוך מ-" + num(kPlayers) + " תווים");
  if (kit.problems > 0) return Error("יש תחנות שעוד לא מוכנות. הן מסומנות באדום.");
  for (size_t i = 0; i < kit.stations.size(); ++i)
    if (Error e = stationError(kit.stations[i], i + 1)) return e;
  if (const auto &f = kit.final) {
    if (f->letters.size() > kFinalLetters) return invalid("המילה הסודית ארוכה מ-" + num(kFinalLetters) + " אותיות");
    if (longer(f->word, kFinalWord)) return invalid("המילה הסודית ארוכה מ-" + num(kFinalWord) + " תווים");
    if (longer(f->clue, kFinalClue)) return invalid("הרמז למילה הסודית ארוך מ-" + num(kFinalClue) + " תווים");
  }
  if (!kit.gm.empty()) {
    const bool digits = kit.gm.find_first_not_of("0123456789") == std::string::npos;
    const auto size = static_cast<int64_t>(kit.gm.size());
    if (!digits || size < kGmMin || size > kGmMax)
      return invalid("קוד מנהל המשחק צריך להיות " + range(kGmMin, kGmMax) + " ספרות");
  }
  if (kit.teams.size() > kTeams) return invalid("יש בו יותר מ-" + num(kTeams) + " קבוצות");
  for (size_t k = 0; k < kit.teams.size(); ++k)
    if (Error e = teamError(kit.teams[k], k + 1, kit.stations.size())) return e;
  return Error();
}

const std::vector<std::string> &choicesOf(const Kit &kit, size_t team, int64_t n) {
  static const std::vector<std::string> none;
  if (n < 1 || static_cast<size_t>(n) > kit.stations.size()) return none;
  const auto at = static_cast<size_t>(n - 1);
  const Station &st = kit.stations[at];
  if (!st.lock) return none;
  const std::vector<std::string> &own = st.lock->options;
  if (team >= kit.teams.size() || at >= kit.teams[team].choices.size()) return own;
  const std::vector<std::string> &mine = kit.teams[team].choices[at];
  std::vector<std::string> a = mine, b = own;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b && !mine.empty() ? mine : own;
}
