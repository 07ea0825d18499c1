// The host's typed view of a kit: what the print, Word and game outputs need, decoded strictly from
// the kit JSON that the editor builds, and the limits a kit must keep before anything is made of it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "error.h"

struct Grid {
  int64_t size = 0;
  std::vector<std::vector<std::string>> cells; // row 1 first; within a row, column א first
  std::vector<std::string> cols;               // column names, laid out from the right
  std::vector<std::string> coords;             // hidden letters in reading order, e.g. "ג4"
  std::vector<int64_t> breaks;                 // word ends: how many coords come before each
};

struct Show {
  std::string kind; // "none", "scramble", "cipher", "numbers", "grid", "mirror"
  std::string text;
  std::string reversed;
  std::vector<std::vector<int64_t>> groups; // one list of letter numbers per word
  std::optional<Grid> grid;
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
};

// Decodes kit JSON into `kit`. Missing and null members keep their defaults; a member of the wrong
// JSON type (a fraction where an integer belongs, a string where a number belongs) fails with the
// generic invalid-room message.
Error decodeKit(std::string_view text, Kit &kit);
// The same, from a value already decoded.
Error decodeKitValue(const nlohmann::json &value, Kit &kit);

// Whether the kit may be used; the first failing limit decides the message, which names what is
// wrong after the generic invalid-room message ("החדר לא תקין: שם תחנה 3 ארוך מ-80 תווים").
Error valid(const Kit &kit);
