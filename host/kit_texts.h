// The printed kit's texts: web/engine/texts.json, built into the executable. The print page reads
// the same table through the engine (EZ.TEXTS), so the Word kit and the printed kit say the same.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The text `key` of the table with each {name} replaced by its value ("" for a key the table
// lacks); `group`/`key` for a text of a group such as "lockNames".
std::string kitText(std::string_view key, std::initializer_list<std::pair<std::string_view, std::string>> values = {});
std::string kitText(std::string_view group, std::string_view key);
// A list of texts, such as a table's column heads; with `member`, that member of each entry of a
// list of records (the names of "lockColors").
std::vector<std::string> kitTexts(std::string_view key, std::string_view member = "");

// The 22 letters in alphabet order and the gematria value of each, from the same table.
std::string kitAlphabet();
std::vector<int64_t> kitGematria();

// A limit of the table's "limits" by its path ("station.title", "moves.max"); 0 when it has none.
int64_t kitLimit(std::string_view path);

// Why the host refuses a kit (the table's "refusals"), with each {name} replaced by its value.
std::string kitRefusal(std::string_view key,
                       std::initializer_list<std::pair<std::string_view, std::string>> values = {});
