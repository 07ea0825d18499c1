// The routes that move a kit or a game into memory for the print and game pages (/api/print and
// /api/play).
#include "json_util.h"
#include "kit_intake.h"
#include "routes.h"

Error apiPrint(App &app, const Request &req, Response &res) {
  KitRequest kr;
  Kit kit;
  if (Error e = readKit(req, kr, kit)) return e;
  storeKit(app, std::move(kr));
  reply(res, "{\"url\":" + quote("/print?k=" + app.token + "&auto=1") + "}");
  return Error();
}

Error apiPlay(App &app, const Request &req, Response &res) {
  KitRequest kr;
  Kit kit;
  if (Error e = readKit(req, kr, kit)) return e;
  if (!usableGame(kr.game)) return Error(kInvalidRoom);
  {
    std::lock_guard lock(app.mu);
    app.game = safeJSON(kr.game);
  }
  reply(res, "{\"url\":" + quote("/play?k=" + app.token) + "}");
  return Error();
}
