// Reading a kit request and keeping the latest kit for the print page.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "http.h"
#include "kit.h"

inline constexpr size_t kKitRequestLimit = 1048576;
// A Word request carries the figures the page drew (PNGs): a 20-station kit of 8 teams, every
// puzzle drawn at 150 mm, measured 14.4 MB.
inline constexpr size_t kDocxRequestLimit = 16 * 1048576;

// A kit request: the kit, the game made from it and the print options, each as raw JSON text.
struct KitRequest {
  std::string kit, game, options;
  nlohmann::json kitValue;          // the kit as decoded by readKit (null when the request was made otherwise)
  Checked kitChecked = Checked::no; // yes when kit was cut from a body that readKit checked whole
};

// Reads the body as a kit request, decodes its kit and checks it with `valid`. options becomes "{}"
// when the request has none.
Error readKit(const Request &req, KitRequest &kr, Kit &kit, size_t limit = kKitRequestLimit);

// Whether the kit carries a figure anywhere (only a Word request has them).
bool hasFigures(const Kit &kit);
// The request's kit without its figures, for the print page, which draws them itself.
void dropFigures(KitRequest &kr);

// The print options of a request's options text: the six section flags, two, answers (booleans) and
// team (a whole number from 0). Anything missing, of another type or out of range is left off.
PrintOptions printOptions(const std::string &options);

// The kit JSON with the request's options as its `options` member, in canonical page-safe form.
std::string withOptions(const KitRequest &kr);
// The same, taking the decoded kit out of the request instead of copying it (the texts stay).
std::string withOptions(KitRequest &&kr);

struct App;
// Stores the request's kit with its options (withOptions) as the one /print shows, and returns
// its version: a number that changes whenever the stored kit does (the same kit again keeps it).
uint64_t storeKit(App &app, KitRequest &&kr);

// A game text that can be stored or exported: valid JSON and at least 10 bytes.
bool usableGame(const std::string &game);
