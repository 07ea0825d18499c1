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
  return v.is_object() && member(v, "kind", s.kind) && member(v, "text", s.text) &&
         member(v, "reversed", s.reversed) && member(v, "groups", s.groups) && member(v, "grid", s.grid);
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
  if (parseJson(text, v)) {
    kit = Kit{};
    return Error(kInvalidRoom);
  }
  return decodeKitValue(v, kit);
}

Error valid(const Kit &kit) {
  const Error invalid(kInvalidRoom);
  if (kit.stations.empty()) return Error("הוסיפו לפחות תחנה אחת");
  if (kit.stations.size() > 20) return invalid;
  if (longer(kit.title, 80) || longer(kit.story, 2000) || longer(kit.goal, 600) || longer(kit.message, 600) ||
      longer(kit.players, 80))
    return invalid;
  if (kit.problems > 0) return Error("יש תחנות שעוד לא מוכנות. הן מסומנות באדום.");
  for (const Station &s : kit.stations) {
    if (longer(s.title, 80) || longer(s.clue, 600) || longer(s.answer, 120) || longer(s.hide, 200) ||
        longer(s.how, 300) || s.hints.size() > 6 || s.piece.size() > 30)
      return invalid;
    for (const std::string &hint : s.hints)
      if (longer(hint, 300)) return invalid;
    if (const auto &g = s.show.grid) {
      if (g->size < 3 || g->size > 14 || static_cast<int64_t>(g->cells.size()) != g->size || g->coords.size() > 40)
        return invalid;
      for (const auto &row : g->cells)
        if (static_cast<int64_t>(row.size()) != g->size) return invalid;
    }
    if (s.show.groups.size() > 40) return invalid;
  }
  if (const auto &f = kit.final) {
    if (f->letters.size() > 30 || longer(f->word, 60) || longer(f->clue, 200)) return invalid;
  }
  return Error();
}
