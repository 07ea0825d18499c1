// Strict decoding of the kit and its limits; see kit.h.
#include "kit.h"

#include "json_util.h"

namespace {

bool read(const json &v, Grid &g);
bool read(const json &v, Show &s);
bool read(const json &v, Station &s);
bool read(const json &v, Final &f);
bool read(const json &v, Keys &k);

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
         member(v, "piece", s.piece);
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
         member(v, "message", k.message) && member(v, "keys", k.keys) && member(v, "problems", k.problems);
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

// "החדר לא תקין: " and what is wrong.
Error invalid(const std::string &what) { return Error(std::string(kInvalidRoom) + ": " + what); }

std::string num(size_t n) { return std::to_string(n); }

// The first limit that the station at position n (from 1) breaks, as a refusal; none when it keeps them.
Error stationError(const Station &s, size_t n) {
  const std::string of = " של תחנה " + num(n);
  if (longer(s.title, kStationTitle)) return invalid("שם תחנה " + num(n) + " ארוך מ-" + num(kStationTitle) + " תווים");
  if (longer(s.clue, kClue))
    return invalid(s.type == "question" ? "השאלה" + of + " ארוכה מ-" + num(kClue) + " תווים"
                                        : "השאלה או הרמז" + of + " ארוכים מ-" + num(kClue) + " תווים");
  if (longer(s.answer, kAnswer)) return invalid("התשובה" + of + " ארוכה מ-" + num(kAnswer) + " תווים");
  if (longer(s.hide, kHide)) return invalid("מקום ההחבאה" + of + " ארוך מ-" + num(kHide) + " תווים");
  if (longer(s.how, kHow)) return invalid("ההוראה לשחקנים" + of + " ארוכה מ-" + num(kHow) + " תווים");
  if (s.hints.size() > kHints) return invalid("בתחנה " + num(n) + " יש יותר מ-" + num(kHints) + " רמזים");
  if (s.piece.size() > kPiece)
    return invalid("בתחנה " + num(n) + " יש יותר מ-" + num(kPiece) + " אותיות של המילה הסודית");
  for (size_t k = 0; k < s.hints.size(); ++k)
    if (longer(s.hints[k], kHint)) return invalid("רמז " + num(k + 1) + of + " ארוך מ-" + num(kHint) + " תווים");
  if (const auto &g = s.show.grid) {
    if (g->size < kGridMin || g->size > kGridMax)
      return invalid("לוח האותיות" + of + " צריך להיות בגודל " + std::to_string(kGridMin) + " עד " +
                     std::to_string(kGridMax));
    bool square = static_cast<int64_t>(g->cells.size()) == g->size;
    for (const auto &row : g->cells) square = square && static_cast<int64_t>(row.size()) == g->size;
    if (!square) return invalid("לוח האותיות" + of + " לא מרובע");
    if (g->coords.size() > kCoords) return invalid("בלוח האותיות" + of + " מוסתרות יותר מ-" + num(kCoords) + " אותיות");
  }
  if (s.show.groups.size() > kGroups) return invalid("ההודעה" + of + " ארוכה מ-" + num(kGroups) + " מילים");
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

Error decodeKit(std::string_view text, Kit &kit) {
  json v;
  // Only the members read above are built; anything else in the kit is checked but never decoded.
  if (parseJsonMembers(text, v, {"title", "theme", "level", "story", "goal", "minutes", "players", "stations", "final",
                                 "message", "keys", "problems"})) {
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
  return Error();
}
