// The printed kit's texts, read once from the built-in table; see kit_texts.h.
#include "kit_texts.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "assets.h"

namespace {

// One group of the table ("kit", "letters", ...), or an empty object.
const nlohmann::json &group(const char *name) {
  // Parsed on the first call and kept for the whole run, so the references handed out stay valid.
  // With exceptions off, a text that fails to parse gives a value that is no object, and every
  // group is then `none`.
  static const nlohmann::json all = nlohmann::json::parse(assets::kitTextsJson, nullptr, false);
  static const nlohmann::json none = nlohmann::json::object();
  return all.is_object() && all.contains(name) && all[name].is_object() ? all[name] : none;
}

const nlohmann::json &table() { return group("kit"); }

std::string textOf(const nlohmann::json &v) { return v.is_string() ? v.get<std::string>() : std::string(); }

// The text `key` of a group with each {name} replaced by its value.
std::string filled(const nlohmann::json &texts, std::string_view key,
                   std::initializer_list<std::pair<std::string_view, std::string>> values) {
  const auto it = texts.find(key);
  std::string text = it == texts.end() ? std::string() : textOf(*it);
  for (const auto &[name, value] : values) {
    const std::string mark = "{" + std::string(name) + "}";
    // The search goes on after the inserted value, so a value that holds its own mark is not
    // expanded again, which would never end. Marks of later pairs are still replaced inside values
    // put in earlier.
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
      text.replace(at, mark.size(), value);
  }
  return text;
}

} // namespace

std::string kitText(std::string_view key, std::initializer_list<std::pair<std::string_view, std::string>> values) {
  return filled(table(), key, values);
}

std::string kitRefusal(std::string_view key, std::initializer_list<std::pair<std::string_view, std::string>> values) {
  return filled(group("refusals"), key, values);
}

std::string kitText(std::string_view group, std::string_view key) {
  // The parameter hides the function `group` here, so the lookup starts from table().
  const auto it = table().find(group);
  if (it == table().end() || !it->is_object()) return "";
  const auto in = it->find(key);
  return in == it->end() ? "" : textOf(*in);
}

std::vector<std::string> kitTexts(std::string_view key, std::string_view member) {
  std::vector<std::string> out;
  const auto it = table().find(key);
  if (it != table().end() && it->is_array())
    for (const auto &v : *it) {
      // An entry without a usable text still adds "", so that positions match the table's list.
      if (member.empty())
        out.push_back(textOf(v));
      else
        out.push_back(v.is_object() && v.contains(member) ? textOf(v[std::string(member)]) : std::string());
    }
  return out;
}

std::string kitAlphabet() {
  const auto &letters = group("letters");
  return letters.contains("alphabet") ? textOf(letters["alphabet"]) : std::string();
}

std::vector<int64_t> kitGematria() {
  std::vector<int64_t> out;
  const auto &letters = group("letters");
  // An entry that is no integer counts as 0 and keeps its place, so later values stay aligned with
  // their letters.
  if (letters.contains("gematria") && letters["gematria"].is_array())
    for (const auto &v : letters["gematria"]) out.push_back(v.is_number_integer() ? v.get<int64_t>() : 0);
  return out;
}

int64_t kitLimit(std::string_view path) {
  const nlohmann::json *at = &group("limits");
  // One name per round: "station.title" gives "station" (0 to 7), then "title" (8 to 13); start
  // becomes 14, past the size of 13, and the loop ends.
  for (size_t start = 0; start <= path.size();) {
    const size_t dot = std::min(path.find('.', start), path.size());
    const std::string name(path.substr(start, dot - start));
    if (!at->is_object() || !at->contains(name)) return 0;
    at = &(*at)[name];
    start = dot + 1;
  }
  // A path that stops at an object, or at a fraction, gives 0 as well.
  return at->is_number_integer() ? at->get<int64_t>() : 0;
}
