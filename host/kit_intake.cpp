// Kit intake: reading a kit request, its print options, and keeping the latest kit for the print
// page.
#include "kit_intake.h"

#include <vector>

#include "api.h"
#include "app.h"
#include "json_util.h"

Error readKit(const Request &req, KitRequest &kr, Kit &kit, size_t limit) {
  // The body is checked once, whole; its members are then cut out and decoded without checking them
  // again, and kept as the texts they were sent as.
  std::string raw;
  if (readBody(req, limit, raw) || raw[0] != '{') return Error(kInvalidRoom);
  std::vector<RawMember> members;
  checkedMembers(raw, members);
  kr = KitRequest{};
  kr.kitChecked = Checked::yes;
  for (const RawMember &m : members) { // of a repeated name, the last counts
    if (m.name == "kit")
      kr.kit = m.value;
    else if (m.name == "game")
      kr.game = m.value;
    else if (m.name == "options")
      kr.options = m.value;
  }
  if (kr.kit.empty()) return Error(kInvalidRoom);
  if (decodeKit(kr.kit, kit, Checked::yes)) return Error(kInvalidRoom);
  if (Error e = valid(kit)) return e;
  if (kr.options.empty()) kr.options = "{}";
  return Error();
}

bool hasFigures(const Kit &kit) {
  if (!kit.keyFigures.empty()) return true;
  for (const Station &st : kit.stations)
    if (st.show.figure || (st.lock && st.lock->figure)) return true;
  for (const Team &t : kit.teams)
    for (const Show &s : t.shows)
      if (s.figure) return true;
  return false;
}

void dropFigures(KitRequest &kr) {
  json kit;
  if (parseJson(kr.kit, kit) || !kit.is_object()) return;
  kit.erase("keyFigures");
  const auto dropIn = [](json &holder) {
    if (holder.is_object()) holder.erase("figure");
  };
  if (auto st = kit.find("stations"); st != kit.end() && st->is_array())
    for (json &s : *st) {
      if (!s.is_object()) continue;
      if (auto show = s.find("show"); show != s.end()) dropIn(*show);
      if (auto lock = s.find("lock"); lock != s.end()) dropIn(*lock);
    }
  if (auto teams = kit.find("teams"); teams != kit.end() && teams->is_array())
    for (json &t : *teams)
      if (t.is_object())
        if (auto shows = t.find("shows"); shows != t.end() && shows->is_array())
          for (json &s : *shows) dropIn(s);
  kr.kitValue = std::move(kit);
}

PrintOptions printOptions(const std::string &options) {
  PrintOptions o;
  json v;
  if (parseJson(options, v) || !v.is_object()) return o;
  const auto flag = [&](const char *name, bool &out) {
    const auto it = v.find(name);
    if (it != v.end() && it->is_boolean()) out = it->get<bool>();
  };
  flag("guide", o.guide);
  flag("pages", o.pages);
  flag("keys", o.keys);
  flag("hints", o.hints);
  if (const auto it = v.find("next"); it != v.end() && it->is_boolean()) o.next = it->get<bool>();
  flag("labels", o.labels);
  flag("diploma", o.diploma);
  flag("two", o.two);
  flag("answers", o.answers);
  if (const auto it = v.find("team"); it != v.end() && it->is_number_unsigned() && it->get<uint64_t>() < 1000)
    o.team = static_cast<int64_t>(it->get<uint64_t>());
  return o;
}

namespace {

std::string withOptionsOf(json kit, const KitRequest &kr) {
  // Straight from the texts when no decoded kit is at hand: no tree of the whole kit is built.
  if (kit.is_null()) return canonicalWith(kr.kit, "options", isJson(kr.options) ? kr.options : "{}", kr.kitChecked);
  if (!kit.is_object() && (parseJson(kr.kit, kit) || !kit.is_object())) return kr.kit;
  json options;
  if (parseJson(kr.options, options)) options = json::object();
  kit["options"] = std::move(options);
  return canonical(kit);
}

} // namespace

std::string withOptions(const KitRequest &kr) { return withOptionsOf(kr.kitValue, kr); }
std::string withOptions(KitRequest &&kr) { return withOptionsOf(std::move(kr.kitValue), kr); }

bool usableGame(const std::string &game) { return game.size() >= 10 && isJson(game); }

uint64_t storeKit(App &app, KitRequest &&kr) {
  std::string kit = withOptions(std::move(kr)); // only the decoded kit is taken; the texts stay
  std::lock_guard lock(app.mu);
  if (kit != app.kit) {
    app.kit = std::move(kit);
    ++app.kitVersion;
  }
  return app.kitVersion;
}
