// Strict decoding of the kit and its limits; see kit.h.
#include "kit.h"

#include "base64.h"
#include "json_util.h"
#include "kit_texts.h"
#include "pictures.h"

#include <algorithm>
#include <cmath>

namespace {

// Declared ahead of the templates below, whose calls to read() on an element look up overloads
// visible where the template is written. A new struct that is to stand inside a vector, optional
// or map needs its line here too.
bool read(const json &v, Grid &g);
bool read(const json &v, Show &s);
bool read(const json &v, Station &s);
bool read(const json &v, Final &f);
bool read(const json &v, Keys &k);
bool read(const json &v, Lock &l);
bool read(const json &v, Team &t);
bool read(const json &v, TeamColor &c);
bool read(const json &v, Figure &f);
bool read(const json &v, PictureRef &p);

// Each reader leaves its target untouched for null and fails for a value of the wrong type.
bool read(const json &v, std::string &out) {
  if (v.is_null()) return true;
  if (!v.is_string()) return false;
  out = v.get<std::string>();
  return true;
}

// The JSON library counts unsigned values as integers too, so the first branch takes just the
// signed ones and the second takes unsigned ones up to INT64_MAX. 9223372036854775808 is one too
// large and fails rather than wrapping to a negative number; a value held as floating point fails
// even when it is whole.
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

bool read(const json &v, double &out) {
  if (v.is_null()) return true;
  // Integers pass as well as fractions, so a size written as 80 reads as 80.0. Range is not judged
  // here; badFigure does that for the printed sizes.
  if (!v.is_number()) return false;
  out = v.get<double>();
  return true;
}

bool read(const json &v, bool &out) {
  if (v.is_null()) return true;
  if (!v.is_boolean()) return false;
  out = v.get<bool>();
  return true;
}

// Lists may nest, as a team's choices do (a list of texts for a station), because the template can
// call itself for the inner list.
template <class T> bool read(const json &v, std::vector<T> &out) {
  if (v.is_null()) return true;
  if (!v.is_array()) return false;
  // Earlier contents are replaced by default elements, one for each JSON element. A null element
  // then keeps that default and its place in the list: [1, null, 3] read as integers gives 1, 0,
  // 3.
  out.assign(v.size(), T{});
  for (size_t i = 0; i < v.size(); ++i)
    if (!read(v[i], out[i])) return false;
  return true;
}

// Tells an absent part from an empty one: null leaves the optional as it was, while {} gives a
// present value with its defaults.
template <class T> bool read(const json &v, std::optional<T> &out) {
  if (v.is_null()) return true;
  // The value has to exist before read() can fill it. If that read fails the optional stays
  // engaged and half filled, which decodeKitValue clears by resetting the whole kit.
  out.emplace();
  return read(v, *out);
}

template <class T> bool read(const json &v, std::map<std::string, T> &out) {
  if (v.is_null()) return true;
  if (!v.is_object()) return false;
  // out[key] creates the entry before the value is read, so a null value still leaves a default
  // entry under its name. For keyFigures such an entry has an empty png, which badFigure refuses
  // later.
  for (auto it = v.begin(); it != v.end(); ++it)
    if (!read(it.value(), out[it.key()])) return false;
  return true;
}

// Reads the named member when the object has it.
template <class T> bool member(const json &obj, const char *name, T &out) {
  // A missing member succeeds and keeps the target's default, just as null does; only a present
  // value of the wrong type fails. Callers establish that obj is an object first.
  const auto it = obj.find(name);
  return it == obj.end() || read(*it, out);
}

// The pattern of the struct readers below: null changes nothing, a value that is not an object
// fails, and the && chain stops at the first member that fails. Members read before that point
// stay written, so a false result means the target must be discarded.
bool read(const json &v, Grid &g) {
  if (v.is_null()) return true;
  return v.is_object() && member(v, "size", g.size) && member(v, "cells", g.cells) && member(v, "cols", g.cols) &&
         member(v, "coords", g.coords) && member(v, "breaks", g.breaks);
}

bool read(const json &v, Show &s) {
  if (v.is_null()) return true;
  return v.is_object() && member(v, "kind", s.kind) && member(v, "text", s.text) && member(v, "reversed", s.reversed) &&
         member(v, "line", s.line) && member(v, "groups", s.groups) && member(v, "grid", s.grid) &&
         member(v, "figure", s.figure);
}

bool read(const json &v, Figure &f) {
  if (v.is_null()) return true;
  return v.is_object() && member(v, "png", f.png) && member(v, "mm", f.mm) && member(v, "order", f.order);
}

bool read(const json &v, PictureRef &p) {
  if (v.is_null()) return true;
  return v.is_object() && member(v, "id", p.id) && member(v, "w", p.w) && member(v, "h", p.h);
}

bool read(const json &v, Station &s) {
  if (v.is_null()) return true;
  return v.is_object() && member(v, "n", s.n) && member(v, "type", s.type) && member(v, "typeName", s.typeName) &&
         member(v, "icon", s.icon) && member(v, "title", s.title) && member(v, "how", s.how) &&
         member(v, "clue", s.clue) && member(v, "show", s.show) && member(v, "answer", s.answer) &&
         member(v, "numeric", s.numeric) && member(v, "hints", s.hints) && member(v, "hide", s.hide) &&
         member(v, "piece", s.piece) && member(v, "alts", s.alts) && member(v, "lock", s.lock) &&
         member(v, "code", s.code) && member(v, "next", s.next) && member(v, "nextLine", s.nextLine) &&
         member(v, "picture", s.picture);
}

// Reads size and options whatever the kind; lockError later decides which of the two counts for
// that kind.
bool read(const json &v, Lock &l) {
  if (v.is_null()) return true;
  return v.is_object() && member(v, "kind", l.kind) && member(v, "size", l.size) && member(v, "options", l.options) &&
         member(v, "figure", l.figure);
}

bool read(const json &v, TeamColor &c) {
  if (v.is_null()) return true;
  return v.is_object() && member(v, "name", c.name) && member(v, "hex", c.hex) && member(v, "mark", c.mark);
}

// shows, places, nextLines and choices run parallel to the kit's stations: index i belongs to
// station i + 1, not to the i-th stop of the route. Their lengths are not compared with the
// stations here, since a team is read without sight of the rest of the kit.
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

// The member names here must match the list in decodeKit: one added only here would be read from
// an already decoded value but missed when the kit comes as text. A null value succeeds with a
// default kit, which valid() then refuses for having no stations.
bool read(const json &v, Kit &k) {
  if (v.is_null()) return true;
  return v.is_object() && member(v, "title", k.title) && member(v, "theme", k.theme) && member(v, "level", k.level) &&
         member(v, "story", k.story) && member(v, "goal", k.goal) && member(v, "minutes", k.minutes) &&
         member(v, "players", k.players) && member(v, "stations", k.stations) && member(v, "final", k.final) &&
         member(v, "message", k.message) && member(v, "keys", k.keys) && member(v, "problems", k.problems) &&
         member(v, "gm", k.gm) && member(v, "nextCards", k.nextCards) && member(v, "teams", k.teams) &&
         member(v, "keyFigures", k.keyFigures);
}

// The limit itself is allowed: with a limit of 30, a text of 30 characters passes and one of 31
// does not. Counting code points rather than bytes keeps a Hebrew letter, two bytes in UTF-8, from
// counting double.
bool longer(const std::string &text, size_t limit) { return codePoints(text) > limit; }

// The limits a kit must keep: the kit texts table's "limits", which the editor's engine holds
// too (EZ.LIMITS) and marks whatever breaks them before a kit is ever sent; texts are counted in
// characters (code points). Read once, on the first kit.
struct Limits {
  // Upper bounds compared with text lengths and list sizes, hence size_t.
  size_t stations, title, story, goal, message, players, stationTitle, clue, answer, hide, hint, groups, finalLetters,
      finalClue, alts, teams, teamName;
  // Ends of ranges, compared with signed numbers from the kit that may be negative, hence int64_t.
  int64_t digits, movesMin, movesMax, colorsMin, colorsMax, choicesMin, choicesMax, gmMin, gmMax, dotsMin, dotsMax,
      wordMin, wordMax;
};

const Limits &lim() {
  // A function-local static is initialised once, even when several threads make the first call
  // together. The values then stay for the life of the process.
  static const Limits l = [] {
    // Clamps at 0 before the cast: a negative limit such as -1 would otherwise become the largest
    // size_t and switch the check off.
    const auto n = [](const char *path) { return static_cast<size_t>(std::max<int64_t>(0, kitLimit(path))); };
    // Filled by position, so this order must match the declarations in Limits. Neighbouring fields
    // share a type, and two swapped entries would compile without a word.
    return Limits{n("stations"),
                  n("room.title"),
                  n("room.story"),
                  n("room.goal"),
                  n("room.message"),
                  n("room.players"),
                  n("station.title"),
                  n("station.clue"),
                  n("station.answer"),
                  n("station.hide"),
                  n("station.hint"),
                  n("numbersWords"),
                  n("finalLetters"),
                  n("room.finalClue"),
                  n("alts"),
                  n("teams"),
                  n("teamName"),
                  kitLimit("digits"),
                  kitLimit("moves.min"),
                  kitLimit("moves.max"),
                  kitLimit("colors.min"),
                  kitLimit("colors.max"),
                  kitLimit("choices.min"),
                  kitLimit("choices.max"),
                  kitLimit("gm.min"),
                  kitLimit("gm.max"),
                  kitLimit("dots.min"),
                  kitLimit("dots.max"),
                  kitLimit("wordLetters.min"),
                  kitLimit("wordLetters.max")};
  }();
  return l;
}

// The host's own bounds on what the engine writes, which no organizer types.
constexpr size_t kHow = 300, kHints = 6, kPiece = 30, kCoords = 40, kFinalWord = 60;
// Both ends are allowed; showError applies them to the declared size before it compares the cells
// with it.
constexpr int64_t kGridMin = 3, kGridMax = 14;
// a next-envelope line: "the next envelope: " and a hiding place
size_t nextLineLimit() { return lim().hide + 100; }

// A figure is drawn at about 200 dpi of its printed size, which stays within the page's text area
// (A4 less the Word kit's margins); its PNG is at most 2 MiB and 4096 pixels a side.
constexpr double kFigureWidthMm = 175, kFigureHeightMm = 258;
constexpr size_t kFigureBytes = 2 * 1048576;
constexpr int64_t kFigurePixels = 4096;
// a picture reference's sides are bounded as the store bounds the picture itself
constexpr int64_t kPicturePixels = pictures::kMaxSide;

// Whether the text holds nothing but white space.
bool blank(const std::string &text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

// "החדר לא תקין: " and what is wrong: the refusal `key` of the kit texts table, filled in.
Error refuse(const char *key, std::initializer_list<std::pair<std::string_view, std::string>> values) {
  return Error(std::string(kInvalidRoom) + ": " + kitRefusal(key, values));
}

std::string num(size_t n) { return std::to_string(n); }

// The first fault of a figure: anything but a PNG data URL within the limits, printed at a size
// within the page.
bool badFigure(const Figure &figure) {
  std::string bytes;
  int64_t width = 0, height = 0;
  // The length is tested first so that an overlong text is not decoded at all. The bound works out
  // at 699050 * 4 + 64 = 2796264 characters; a PNG of exactly 2 MiB needs 2796204 in base64 and 22
  // for the prefix, so it still fits.
  if (figure.png.size() > kFigureBytes / 3 * 4 + 64 || !figurePng(figure, bytes, width, height)) return true;
  // The exact byte limit is applied here, as the bound on the text has a few characters of slack.
  // Width and height are the ones figurePng has just read from the PNG header.
  if (bytes.size() > kFigureBytes || width > kFigurePixels || height > kFigurePixels) return true;
  // The decoder accepts a list of any length, so exactly two entries must be established before
  // both are indexed below.
  if (figure.mm.size() != 2) return true;
  const double w = figure.mm[0], h = figure.mm[1];
  // The finite test is needed besides the ranges, because NaN compares false with everything and
  // would pass them all.
  return !std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0 || w > kFigureWidthMm || h > kFigureHeightMm;
}

// The first limit that a puzzle's drawing breaks; `of` names its station (" של תחנה 3").
Error showError(const Show &show, const std::string &of) {
  // The size is bounded first, and only then do the cells have to match it.
  if (const auto &g = show.grid) {
    if (g->size < kGridMin || g->size > kGridMax)
      return refuse("gridSize", {{"of", of}, {"min", std::to_string(kGridMin)}, {"max", std::to_string(kGridMax)}});
    // A size of 4 needs four rows and a size() of 4 in each of them. One short or long row makes
    // the whole grid fail, and the flag cannot turn true again.
    bool square = static_cast<int64_t>(g->cells.size()) == g->size;
    for (const auto &row : g->cells) square = square && static_cast<int64_t>(row.size()) == g->size;
    if (!square) return refuse("gridSquare", {{"of", of}});
    if (g->coords.size() > kCoords) return refuse("gridCoords", {{"of", of}, {"max", num(kCoords)}});
  }
  if (show.groups.size() > lim().groups) return refuse("groups", {{"of", of}, {"max", num(lim().groups)}});
  if (show.figure && badFigure(*show.figure)) return refuse("figure", {{"of", of}});
  return Error();
}

// A refusal of a size out of its range, with the range's ends.
Error outOf(const char *key, const std::string &of, int64_t low, int64_t high) {
  return refuse(key, {{"of", of}, {"min", std::to_string(low)}, {"max", std::to_string(high)}});
}

// The first limit that the lock of the station at position n breaks.
Error lockError(const Lock &lock, size_t n) {
  const std::string of = kitRefusal("of", {{"n", num(n)}});
  // Both ends belong to the range.
  const auto within = [](int64_t v, int64_t low, int64_t high) { return v >= low && v <= high; };
  // Tested before the kind, so a bad figure is refused on a text lock as well, which has no
  // further limit here.
  if (lock.figure && badFigure(*lock.figure)) return refuse("lockFigure", {{"of", of}});
  if (lock.kind == "text") return Error();
  if (lock.kind == "number") {
    if (!within(lock.size, 1, lim().digits)) return outOf("digits", of, 1, lim().digits);
  } else if (lock.kind == "direction") {
    if (!within(lock.size, lim().movesMin, lim().movesMax)) return outOf("moves", of, lim().movesMin, lim().movesMax);
  } else if (lock.kind == "color") {
    if (!within(lock.size, lim().colorsMin, lim().colorsMax))
      return outOf("colors", of, lim().colorsMin, lim().colorsMax);
  } else if (lock.kind == "pattern") {
    if (!within(lock.size, lim().dotsMin, lim().dotsMax)) return outOf("dots", of, lim().dotsMin, lim().dotsMax);
  } else if (lock.kind == "word") {
    if (!within(lock.size, lim().wordMin, lim().wordMax)) return outOf("wordLetters", of, lim().wordMin, lim().wordMax);
  } else if (lock.kind == "choice") {
    // A choice lock is measured by the number of its options; its size is not looked at.
    if (!within(static_cast<int64_t>(lock.options.size()), lim().choicesMin, lim().choicesMax))
      return outOf("choices", of, lim().choicesMin, lim().choicesMax);
    for (size_t k = 0; k < lock.options.size(); ++k) {
      // Options are numbered from 1 in the refusals, so the first one is reported as k = 1.
      if (blank(lock.options[k])) return refuse("optionBlank", {{"k", num(k + 1)}, {"of", of}});
      if (longer(lock.options[k], lim().answer))
        return refuse("optionLong", {{"k", num(k + 1)}, {"of", of}, {"max", num(lim().answer)}});
    }
  } else {
    // The kinds form a closed list: a new kind is refused until it has a branch of its own above.
    return refuse("lockKind", {{"of", of}});
  }
  return Error();
}

// The first limit that team k (from 1) breaks in a kit of `stations` stations.
Error teamError(const Team &team, size_t k, size_t stations) {
  // Refusals name the team by the default name for its position k, not by the name typed for it,
  // which may itself be what breaks a limit.
  const std::string name = kitText("teamDefault", {{"n", num(k)}});
  const auto of = [&](const char *key, std::string max = "") { return refuse(key, {{"team", name}, {"max", max}}); };
  if (longer(team.name, lim().teamName)) return of("teamName", num(lim().teamName));
  // The route must visit every station exactly once. With the length equal to the number of
  // stations, numbers in range and no repeats are enough to prove that: for 3 stations {2, 3, 1}
  // passes, while {2, 2, 1} fails at the second 2.
  std::vector<bool> seen(stations, false);
  bool whole = team.route.size() == stations;
  for (const int64_t n : team.route) {
    const bool inside = n >= 1 && static_cast<size_t>(n) <= stations;
    // The order of the && matters: inside is tested before seen is indexed, so a route number of 0
    // or one past the last station does not reach outside the vector.
    whole = whole && inside && !seen[static_cast<size_t>(n - 1)];
    if (inside) seen[static_cast<size_t>(n - 1)] = true;
  }
  if (!whole) return of("route");
  // front() needs a non-empty route. That holds because the route has as many entries as there are
  // stations, and valid() has already refused a kit without any.
  if (team.start != team.route.front()) return of("routeStart");
  // Unlike places and nextLines, shows may not be left empty; the loop below indexes it once for
  // each station.
  if (team.shows.size() != stations) return of("teamShows");
  // An empty list is accepted here and means the team has no places of its own; a partly filled
  // one is refused, because entries are matched to stations by index.
  if (!team.places.empty() && team.places.size() != stations) return of("teamPlaces");
  for (const std::string &place : team.places)
    if (longer(place, lim().hide)) return of("teamPlace", num(lim().hide));
  if (longer(team.color.name, lim().teamName) || longer(team.color.mark, 4)) return of("teamColor");
  for (size_t i = 0; i < stations; ++i)
    if (Error e = showError(team.shows[i], kitRefusal("ofTeam", {{"n", num(i + 1)}, {"team", name}}))) return e;
  if (!team.nextLines.empty() && team.nextLines.size() != stations) return of("teamNextLines");
  for (size_t i = 0; i < team.nextLines.size(); ++i)
    if (longer(team.nextLines[i], nextLineLimit()))
      return refuse("nextLine",
                    {{"of", kitRefusal("ofTeam", {{"n", num(i + 1)}, {"team", name}})}, {"max", num(nextLineLimit())}});
  return Error();
}

// The first limit that the station at position n (from 1) breaks, as a refusal; none when it keeps them.
Error stationError(const Station &s, size_t n) {
  const std::string of = kitRefusal("of", {{"n", num(n)}});
  const auto over = [&](const char *key, size_t max) {
    return refuse(key, {{"of", of}, {"n", num(n)}, {"max", num(max)}});
  };
  // routes, team draws and labels name a station by its number, which is its place in the kit
  if (s.n != static_cast<int64_t>(n)) return refuse("number", {{"of", of}, {"n", num(n)}});
  if (longer(s.title, lim().stationTitle)) return over("stationTitle", lim().stationTitle);
  // One limit with two refusals: the same clue text is called a question when the station's type
  // is "question".
  if (longer(s.clue, lim().clue)) return over(s.type == "question" ? "question" : "clue", lim().clue);
  if (longer(s.answer, lim().answer)) return over("answer", lim().answer);
  if (longer(s.hide, lim().hide)) return over("hide", lim().hide);
  if (longer(s.nextLine, nextLineLimit())) return over("nextLine", nextLineLimit());
  if (longer(s.how, kHow)) return over("how", kHow);
  if (s.hints.size() > kHints) return over("hints", kHints);
  if (s.piece.size() > kPiece) return over("piece", kPiece);
  for (size_t k = 0; k < s.hints.size(); ++k)
    if (longer(s.hints[k], lim().hint))
      return refuse("hint", {{"k", num(k + 1)}, {"of", of}, {"max", num(lim().hint)}});
  if (Error e = showError(s.show, of)) return e;
  if (s.alts.size() > lim().alts) return over("alts", lim().alts);
  for (size_t k = 0; k < s.alts.size(); ++k)
    if (longer(s.alts[k], lim().answer))
      return refuse("alt", {{"k", num(k + 1)}, {"of", of}, {"max", num(lim().answer)}});
  if (const auto &p = s.picture) {
    // The id must be exactly 64 lowercase hexadecimal digits; uppercase ones are refused.
    const bool hex = p->id.size() == 64 && p->id.find_first_not_of("0123456789abcdef") == std::string::npos;
    // A side of 0 passes and so does one equal to the maximum; only negative or larger values are
    // refused.
    if (!hex || p->w < 0 || p->h < 0 || p->w > kPicturePixels || p->h > kPicturePixels)
      return refuse("picture", {{"of", of}});
  }
  if (s.lock) return lockError(*s.lock, n);
  return Error();
}

} // namespace

// Checks types only; the limits are the business of valid(), which has to be called on the result.
Error decodeKitValue(const json &value, Kit &kit) {
  // The readers leave absent members untouched, so without this reset values from an earlier kit
  // would survive in the new one.
  kit = Kit{};
  if (!read(value, kit)) {
    // A failed read may have filled part of the kit; the caller gets an empty one instead.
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
                        "message", "keys", "problems", "gm", "nextCards", "teams", "keyFigures"},
                       checked)) {
    // Leaves the same state as a failure in decodeKitValue, an empty kit, whether the text was not
    // JSON or a member had the wrong type.
    kit = Kit{};
    return Error(kInvalidRoom);
  }
  return decodeKitValue(v, kit);
}

// Reports only the first limit broken, so the order decides which fault is named. The stations
// come before the teams, whose routes and lists are measured against the number of stations.
Error valid(const Kit &kit) {
  const auto over = [](const char *key, size_t max) { return refuse(key, {{"max", num(max)}}); };
  if (kit.stations.empty()) return Error(kitRefusal("noStations"));
  if (kit.stations.size() > lim().stations) return over("stations", lim().stations);
  if (longer(kit.title, lim().title)) return over("title", lim().title);
  if (longer(kit.story, lim().story)) return over("story", lim().story);
  if (longer(kit.goal, lim().goal)) return over("goal", lim().goal);
  if (longer(kit.message, lim().message)) return over("message", lim().message);
  if (longer(kit.players, lim().players)) return over("players", lim().players);
  // A kit whose problems number is above 0 is refused even when it keeps every limit. Like the
  // refusal for no stations, this one stands without the kInvalidRoom prefix that refuse() adds.
  if (kit.problems > 0) return Error(kitRefusal("problems"));
  for (size_t i = 0; i < kit.stations.size(); ++i)
    if (Error e = stationError(kit.stations[i], i + 1)) return e;
  if (const auto &f = kit.final) {
    if (f->letters.size() > lim().finalLetters) return over("finalLetters", lim().finalLetters);
    if (longer(f->word, kFinalWord)) return over("finalWord", kFinalWord);
    if (longer(f->clue, lim().finalClue)) return over("finalClue", lim().finalClue);
  }
  // An empty gm is allowed and skips the check. Otherwise it must be ASCII digits only, with a
  // length between gmMin and gmMax, both included; it stays a text, so leading zeros count towards
  // the length.
  if (!kit.gm.empty()) {
    const bool digits = kit.gm.find_first_not_of("0123456789") == std::string::npos;
    const auto size = static_cast<int64_t>(kit.gm.size());
    if (!digits || size < lim().gmMin || size > lim().gmMax) return outOf("gm", "", lim().gmMin, lim().gmMax);
  }
  // The map's key is the kind: it may not be empty or exceed 40 characters. The refusal is the
  // same for a bad kind and a bad figure and does not say which entry failed.
  for (const auto &[kind, figure] : kit.keyFigures)
    if (kind.empty() || longer(kind, 40) || badFigure(figure)) return refuse("keyFigure", {});
  if (kit.teams.size() > lim().teams) return over("teams", lim().teams);
  for (size_t k = 0; k < kit.teams.size(); ++k)
    if (Error e = teamError(kit.teams[k], k + 1, kit.stations.size())) return e;
  return Error();
}

// Reads the size from the PNG's header without decoding the image. On true, bytes holds the whole
// file and both sides are above 0; on false the outputs are not to be used, since bytes may be
// filled and width and height left unset.
bool figurePng(const Figure &figure, std::string &bytes, int64_t &width, int64_t &height) {
  constexpr std::string_view prefix = "data:image/png;base64,";
  constexpr std::string_view signature = "\x89PNG\r\n\x1a\n";
  const std::string_view url = figure.png;
  bytes.clear();
  // substr(0, n) of a shorter text just gives a shorter view, which differs from the prefix. The
  // second substr would throw on a text shorter than the prefix, so it runs only after the prefix
  // has matched.
  if (url.substr(0, prefix.size()) != prefix || !decodeBase64(url.substr(prefix.size()), bytes)) return false;
  // the signature, then the IHDR chunk first: its length (13), its name, width and height
  if (bytes.size() < 33 || std::string_view(bytes).substr(0, 8) != signature || bytes.compare(12, 4, "IHDR") != 0)
    return false;
  // PNG stores its numbers with the highest byte first: 00 00 01 2C gives 1 * 256 + 44 = 300. The
  // 64-bit result keeps even FF FF FF FF positive, and the cast to unsigned char stops bytes from
  // 80 up from being sign-extended.
  const auto u32 = [&](size_t at) {
    int64_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  // The signature takes 8 bytes and the chunk's length and name 4 each, so the width starts at 16
  // and the height at 20. The minimum of 33 bytes tested above covers both.
  width = u32(16), height = u32(20);
  return width > 0 && height > 0;
}

// The options to show to a team at station n: the team's own order when it is a true reordering of
// the lock's options, otherwise the lock's list. team counts from 0 but n from 1. The result
// refers into the kit, or to a static empty list, so it must not outlive the kit.
const std::vector<std::string> &choicesOf(const Kit &kit, size_t team, int64_t n) {
  static const std::vector<std::string> none;
  // n is tested for being below 1 before the cast, which would turn a negative number into a huge
  // one.
  if (n < 1 || static_cast<size_t>(n) > kit.stations.size()) return none;
  const auto at = static_cast<size_t>(n - 1);
  const Station &st = kit.stations[at];
  if (!st.lock) return none;
  const std::vector<std::string> &own = st.lock->options;
  // An unknown team, or one whose choices stop before this station, gets the lock's own order.
  if (team >= kit.teams.size() || at >= kit.teams[team].choices.size()) return own;
  const std::vector<std::string> &mine = kit.teams[team].choices[at];
  // Sorted copies are compared so that both originals keep their order. Against options A, B, C a
  // team's C, A, B is used as it stands, while A, A, B or a list with an altered text falls back
  // to the lock's options.
  std::vector<std::string> a = mine, b = own;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b && !mine.empty() ? mine : own;
}
