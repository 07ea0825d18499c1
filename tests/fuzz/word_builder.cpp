// Fuzz target: the Word builder behind the kit intake, with the team fields in particular. Any body
// the intake takes gives, for every set it can print (the whole kit, each team alone, one or two
// station pages to a sheet), a package that starts as a ZIP and comes out the same twice. The
// sanitizer builds catch any read out of bounds on the way.
//
// Byte mutations rarely reach the numbers that name stations, so each input taken is also
// run once with one such number (a station's `n`, a route step, a team's start) or one team list
// (its route, its draws) set to an edge that the input's own bytes choose.
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz.h"
#include "http.h"
#include "kit_intake.h"
#include "word/docx.h"

namespace {

using nlohmann::json;

// Whether the intake took the body.
bool build(const std::string &body) {
  Request req;
  req.method = "POST";
  req.body = body;
  KitRequest kr;
  Kit kit;
  if (Error e = readKit(req, kr, kit)) {
    FUZZ_CHECK(!e.message().empty(), body);
    return false;
  }
  PrintOptions options = printOptions(kr.options);
  for (const bool two : {false, true}) {
    for (int64_t team = -1; team < static_cast<int64_t>(kit.teams.size()); ++team) {
      options.two = two;
      options.team = team;
      std::string first, again;
      FUZZ_CHECK(!buildDocx(kit, options, first), body);
      FUZZ_CHECK(first.compare(0, 4, "PK\x03\x04") == 0, body);
      FUZZ_CHECK(!buildDocx(kit, options, again) && again == first, body);
    }
  }
  return true;
}

// The edges a number that names a station is tried at, for a kit of `count` stations.
json edge(size_t pick, size_t count) {
  const json values[] = {0, -1, count, count + 1, nullptr, "1", 1.5, INT64_MAX, INT64_MIN, UINT64_MAX, 1};
  return values[pick % std::size(values)];
}

// One team field (or station number) of the request set to an edge; false when it has none.
bool edit(json &request, size_t pick) {
  if (!request.is_object() || !request.contains("kit") || !request["kit"].is_object()) return false;
  json &kit = request["kit"];
  const size_t count = kit.contains("stations") && kit["stations"].is_array() ? kit["stations"].size() : 0;
  json *teams = kit.contains("teams") && kit["teams"].is_array() && !kit["teams"].empty() ? &kit["teams"] : nullptr;
  const size_t what = pick % 7, at = pick / 7;
  if (what == 0 && count > 0 && kit["stations"][at % count].is_object()) {
    kit["stations"][at % count]["n"] = edge(at / count, count);
    return true;
  }
  if (what == 1 && count > 0 && kit["stations"][at % count].is_object()) {
    kit["stations"][at % count].erase("n");
    return true;
  }
  if (!teams) return false;
  json &team = (*teams)[at % teams->size()];
  if (!team.is_object()) return false;
  const size_t rest = at / teams->size();
  json &route = team["route"];
  if (what == 2 && route.is_array() && !route.empty()) {
    route[rest % route.size()] = edge(rest / route.size(), count);
  } else if (what == 3) {
    team["start"] = edge(rest, count);
  } else if (what == 4 && route.is_array() && !route.empty()) {
    if (rest % 2)
      route.push_back(route[rest / 2 % route.size()]);
    else
      route.erase(route.begin() + static_cast<std::ptrdiff_t>(rest / 2 % route.size()));
  } else if (what == 5 && team["shows"].is_array() && !team["shows"].empty()) {
    json &shows = team["shows"];
    if (rest % 2)
      shows.push_back(shows[0]);
    else
      shows.erase(shows.begin() + static_cast<std::ptrdiff_t>(rest / 2 % shows.size()));
  } else if (what == 6) {
    team.erase(rest % 3 == 0 ? "route" : rest % 3 == 1 ? "shows" : "start");
  } else {
    return false;
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string body(reinterpret_cast<const char *>(data), size);
  // only a body the intake took is edited: its nesting is known to be within bounds
  if (!build(body)) return 0;
  json request = json::parse(body, nullptr, false);
  if (!request.is_discarded() && edit(request, std::hash<std::string>{}(body)))
    build(request.dump(-1, ' ', false, json::error_handler_t::replace));
  return 0;
}
