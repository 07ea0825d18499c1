// The printed kit's texts, read once from the built-in table; see kit_texts.h.
#include "kit_texts.h"

#include <nlohmann/json.hpp>

#include "assets.h"

namespace {

const nlohmann::json &table() {
  static const nlohmann::json kit = [] {
    nlohmann::json all = nlohmann::json::parse(assets::kitTextsJson, nullptr, false);
    return all.is_object() && all.contains("kit") && all["kit"].is_object() ? all["kit"] : nlohmann::json::object();
  }();
  return kit;
}

std::string textOf(const nlohmann::json &v) { return v.is_string() ? v.get<std::string>() : std::string(); }

} // namespace

std::string kitText(std::string_view key, std::initializer_list<std::pair<std::string_view, std::string>> values) {
  const auto it = table().find(key);
  std::string text = it == table().end() ? std::string() : textOf(*it);
  for (const auto &[name, value] : values) {
    const std::string mark = "{" + std::string(name) + "}";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
      text.replace(at, mark.size(), value);
  }
  return text;
}

std::string kitText(std::string_view group, std::string_view key) {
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
      if (member.empty())
        out.push_back(textOf(v));
      else
        out.push_back(v.is_object() && v.contains(member) ? textOf(v[std::string(member)]) : std::string());
    }
  return out;
}
