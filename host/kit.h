// The host's typed view of a kit: what the print, Word and game outputs need, decoded strictly from
// the kit JSON that the editor builds, and the limits a kit must keep before anything is made of it.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "error.h"
#include "json_util.h"

struct Grid {
  int64_t size = 0;
  std::vector<std::vector<std::string>> cells; // row 1 first; within a row, column א first
  std::vector<std::string> cols;               // column names, laid out from the right
  std::vector<std::string> coords;             // hidden letters in reading order, e.g. "ג4"
  std::vector<int64_t> breaks;                 // word ends: how many coords come before each
};

// A drawing that the page made into a picture for the Word kit: a PNG as a data URL
// ("data:image/png;base64,...") and the size it prints at, in millimetres (width, height).
struct Figure {
  std::string png;
  std::vector<double> mm;
  int64_t order = 0; // a key card's place among the drawn ones, as the page prints them
};

// The PNG of a figure, decoded, with its size in pixels; false when the figure holds no PNG.
bool figurePng(const Figure &figure, std::string &bytes, int64_t &width, int64_t &height);

struct Show {
  std::string kind; // "none", "scramble", "cipher", "numbers", "grid", "mirror", "shift", ...
  std::string text;
  std::string reversed;
  std::string line;                         // a shift cipher's wheel setting, as the engine words it
  std::vector<std::vector<int64_t>> groups; // one list of letter numbers per word
  std::optional<Grid> grid;
  std::optional<Figure> figure; // the drawing as a picture, for puzzles drawn rather than written
};

// How the players answer a station when it is not a typed answer: a lock of `size` digits, moves,
// colours, dots of a 3 x 3 pattern or letters of a word, or one of the `options` to choose from.
struct Lock {
  std::string kind; // "number", "direction", "color", "choice", "pattern", "word" ("text": a typed answer)
  int64_t size = 0;
  std::vector<std::string> options;
  std::optional<Figure> figure; // the empty lock as a picture, for locks drawn rather than written
};

// A station's own picture, kept in the program's picture store: its id (the hex SHA-256 of its
// bytes) and its size in pixels.
struct PictureRef {
  std::string id;
  int64_t w = 0, h = 0;
};

struct Station {
  int64_t n = 0;
  std::string type, typeName, icon, title, how, clue;
  Show show;
  std::string answer;
  bool numeric = false;
  std::vector<std::string> hints;
  std::string hide;
  std::vector<std::string> piece; // letters of the final word dealt to this station
  std::vector<std::string> alts;  // more accepted answers, typed-answer stations only
  std::optional<Lock> lock;       // absent for a typed answer
  std::string code;               // a lock's combination in key form ("4719", "udlr", "rgb", "2", "12369", "שלומ")
  std::string next;               // the next station's hiding place, when next-envelope cards are on
  std::string nextLine;           // its next-envelope card's line as the engine wrote it, kits without teams
  std::optional<PictureRef> picture;
};

// One team of a room played by several teams at once.
// A team's colour as the engine deals it: its name, its hex colour and the mark drawn on it.
struct TeamColor {
  std::string name, hex, mark;
};

struct Team {
  std::string name;
  int64_t start = 0;                  // the station it starts at, from 1
  std::vector<int64_t> route;         // station numbers in the order the team visits them
  std::vector<Show> shows;            // the team's own draw of each station, aligned with the stations
  TeamColor color;                    // empty in a kit made before teams had colours
  std::vector<std::string> places;    // where each station's envelope of the team hides, aligned with the stations
  std::vector<std::string> nextLines; // its next-envelope card lines, aligned with the stations
  std::vector<std::vector<std::string>> choices; // each choice's options in the team's order (empty: none)
};

struct Final {
  std::vector<std::string> letters;
  std::string word;
  std::string clue;
};

struct Keys {
  bool atbash = false, numbers = false, gematria = false, grid = false;
};

struct Kit {
  std::string title, theme, level, story, goal;
  int64_t minutes = 0;
  std::string players;
  std::vector<Station> stations;
  std::optional<Final> final;
  std::string message;
  Keys keys;
  int64_t problems = 0;
  std::string gm;                           // the game master's code, "" when none is set
  bool nextCards = false;                   // a card per station saying where the next envelope is
  std::vector<Team> teams;                  // empty for one team
  std::map<std::string, Figure> keyFigures; // key cards drawn as pictures, by key kind
};

// The print options that a kit request carries; anything missing or unreadable is off.
struct PrintOptions {
  bool guide = false, pages = false, keys = false, hints = false, labels = false, diploma = false;
  bool two = false;         // two station pages to a sheet, cards packed tighter
  bool answers = false;     // the organizer's answer sheet
  int64_t team = -1;        // print one team's set alone (0-based); -1 for every team
  std::optional<bool> next; // the next-envelope cards (of a kit that has them); unset: as `hints`
};

// The options of station n's choice in the order the team sees them: its own order when the kit
// gives one that holds exactly the station's options, else the station's.
const std::vector<std::string> &choicesOf(const Kit &kit, size_t team, int64_t n);

// Decodes kit JSON into `kit`. Missing and null members keep their defaults; a member of the wrong
// JSON type (a fraction where an integer belongs, a string where a number belongs) fails with the
// generic invalid-room message.
Error decodeKit(std::string_view text, Kit &kit, Checked checked = Checked::no);
// The same, from a value already decoded.
Error decodeKitValue(const nlohmann::json &value, Kit &kit);

// Whether the kit may be used; the first failing limit decides the message, which names what is
// wrong after the generic invalid-room message ("החדר לא תקין: שם תחנה 3 ארוך מ-80 תווים").
Error valid(const Kit &kit);
