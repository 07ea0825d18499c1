// The route table, the request guard, the page templates and the page routes.
#include "routes.h"

#include <array>
#include <string_view>

#include "assets.h"
#include "base64.h"
#include "json_util.h"
#include "pictures.h"
#include "platform/platform.h"

namespace {

// Builds the result in a single pass from left to right, so inserted text is not searched again
// and a value that contains its own placeholder cannot loop. `from` must not be empty, because the
// search would then never advance.
void replaceAll(std::string &text, std::string_view from, std::string_view to) {
  std::string out;
  size_t start = 0;
  for (size_t at; (at = text.find(from, start)) != std::string::npos; start = at + from.size()) {
    out.append(text, start, at - start);
    out.append(to);
  }
  // A match moves `start` past the placeholder, so zero here means there was none and the text
  // stays as it was.
  if (start == 0) return;
  out.append(text, start, std::string::npos);
  text = std::move(out);
}

struct Route {
  std::string_view path;
  ApiHandler handler;
};

// The API, in the order the routes are registered.
constexpr std::array<Route, 18> kApi{{
    {"/api/state", apiState},
    {"/api/ping", apiPing},
    {"/api/accept", apiAccept},
    {"/api/draft", apiDraft},
    {"/api/print", apiPrint},
    {"/api/play", apiPlay},
    {"/api/export", apiExport},
    {"/api/roomfile", apiRoomFile},
    {"/api/results", apiResults},
    {"/api/rooms/save", apiRoomsSave},
    {"/api/rooms/get", apiRoomsGet},
    {"/api/rooms/delete", apiRoomsDelete},
    {"/api/docx", apiDocx},
    {"/api/pdf", apiPdf},
    {"/api/pdf/soon", apiPdfSoon},
    {"/api/open", apiOpen},
    {"/api/live", apiLive},
    {"/api/pictures", apiPictures},
}};

// A missing parameter and an empty one both come back as "".
std::string queryValue(const Request &req, const char *name) {
  const auto it = req.query.find(name);
  return it == req.query.end() ? "" : it->second;
}

// The answer to /print or /play opened with the address of an earlier run (or none): a small page
// in the program's own words, since a person is looking at it, not a script.
void refusalPage(Response &res, bool print) {
  std::string text =
      "<!doctype html>\n<html lang=\"he\" dir=\"rtl\" translate=\"no\" class=\"notranslate\">\n<head>\n"
      "<meta charset=\"utf-8\">\n<meta name=\"google\" content=\"notranslate\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"color-scheme\" content=\"dark\">\n"
      "<title>התוכנה נסגרה</title>\n<style>\n"
      "body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;padding:16px;"
      "box-sizing:border-box;background:#071331;color:#f4f6fc;"
      "font:17px/1.6 \"Segoe UI\",Arial,\"Nachlieli CLM\",\"DejaVu Sans\",sans-serif}\n"
      "main{max-width:560px;padding:24px 26px;border:1px solid #f0c04f;border-radius:20px;"
      "background:linear-gradient(180deg,#10265a,#0b1d49)}\n"
      "h1{margin:0 0 10px;font:700 28px/1.25 David,\"David CLM\",\"Frank Ruehl CLM\",serif;color:#f0c04f}\n"
      "p{margin:0 0 8px;color:#c3cde6}\n</style>\n</head>\n<body>\n<main>\n<h1>התוכנה נסגרה</h1>\n"
      "<p>הדף הזה נפתח בהפעלה קודמת של Riddlehall, ולכן אי אפשר להציג אותו שוב.</p>\n<p>";
  text += print ? "חזרו לחלון של Riddlehall ולחצו שוב על \"הדפסת הערכה\". אם התוכנה לא פתוחה, הפעילו אותה קודם."
                : "חזרו לחלון של Riddlehall ולחצו שוב על \"לשחק עכשיו על המסך\". אם התוכנה לא פתוחה, הפעילו אותה קודם.";
  text += "</p>\n</main>\n</body>\n</html>\n";
  page(res, std::move(text));
  // Set after page(), so the 403 stands whatever status page() leaves behind.
  res.status = 403;
}

// /print and /play: the stored kit or game written into its page.
Response storedPage(App &app, const Request &req, bool print) {
  Response res;
  // dispatch has checked only the host by now, so this is the token check for both pages.
  if (!sameToken(queryValue(req, "k"), app.token)) {
    refusalPage(res, print);
    return res;
  }
  std::string stored;
  {
    // The stored text is copied under the lock and the page is built after its release, so a
    // request that changes the kit or game meanwhile neither waits for this one nor alters its
    // answer.
    std::lock_guard lock(app.mu);
    stored = print ? app.kit : app.game;
  }
  if (stored.empty()) {
    errorReply(res, 404, "404 page not found");
    return res;
  }
  // A copy, so the filled template keeps its placeholders for the next request.
  std::string text = print ? app.pages.print : app.pages.game;
  // Only the first occurrence is replaced, and a template without the placeholder is left
  // unchanged.
  const auto replaceFirst = [&](std::string_view placeholder, const std::string &value) {
    const size_t at = text.find(placeholder);
    if (at != std::string::npos) text.replace(at, placeholder.size(), value);
  };
  if (print) {
    replaceFirst("__KIT__", stored);
  } else {
    // __LIVE__ first: the game is the organizer's text and may itself read "__LIVE__".
    replaceFirst("__LIVE__", "1");
    replaceFirst("__GAME__", stored);
  }
  page(res, std::move(text));
  return res;
}

} // namespace

// Each byte becomes two lowercase hex digits, high half first, so 0xA7 gives "a7" and the 24 bytes
// give 48 characters.
std::string newToken() {
  unsigned char bytes[24];
  if (!platform::randomBytes(bytes, sizeof bytes)) std::abort(); // no safe token, no program
  static const char *hex = "0123456789abcdef";
  std::string token;
  for (const unsigned char b : bytes) {
    token += hex[b >> 4];
    token += hex[b & 15];
  }
  return token;
}

// Collects the differing bits of every pair instead of stopping at the first mismatch, so the time
// taken does not tell how much of a guess was right. 'a' against 'b' leaves 3 in `diff`, and no
// later pair can clear it. Two empty strings count as equal, so the program's token must be set
// before requests are served.
bool sameToken(const std::string &presented, const std::string &token) {
  if (presented.size() != token.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < token.size(); ++i) diff |= static_cast<unsigned char>(presented[i] ^ token[i]);
  return diff == 0;
}

// A page of another site whose name is made to resolve to this machine still sends its own name as
// the host, and is refused here. The port is required: "LOCALHOST:47823" passes, "localhost" alone
// does not.
bool hostAllowed(const std::string &host) {
  const auto lower = [](std::string s) {
    for (char &c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  };
  const std::string h = lower(host);
  return h == withPort(kListenHost) || h == withPort("localhost");
}

// Fills in what is the same for the whole run. __KIT__, __GAME__ and __LIVE__ are not in the
// table, so they are still there for storedPage to replace on each request.
std::string fill(const App &app, std::string text) {
  const std::string credit = quote(std::string("חדר הבריחה נוצר בחינם בתוכנה של \"Orvalim\" · ") + kMakerAddress);
  const std::pair<std::string_view, std::string> values[] = {
      {"__TOKEN__", app.token},
      {"__KITCSS__", std::string(assets::kitCss)},
      // the printed kit's texts go before the engine, which reads them (web/engine/texts.json)
      {"__ENGINE__",
       "globalThis.EZ_TEXTS = " + std::string(assets::kitTextsJson) + ";\n" + std::string(assets::engineJs)},
      {"__ART__", std::string(assets::artJs)},
      // The presence script rides with the drawing script, which every page already loads.
      {"__RENDER__", std::string(assets::drawJs) + "\n" + std::string(assets::aliveJs)},
      {"__EMBLEM__", "data:image/png;base64," + encodeBase64(assets::emblemPng)},
      {"__LOGO__", "data:image/webp;base64," + encodeBase64(assets::logoWebp)},
      {"__CREDITJSON__", credit},
      {"__TITLE__", kProductName},
      {"__VERSION__", kVersion},
  };
  // The order of the table matters: each replacement also runs over the values inserted before it,
  // so a __VERSION__ inside the engine script is filled in too.
  for (const auto &[placeholder, value] : values) replaceAll(text, placeholder, value);
  return text;
}

// Needs app.token to be set already, since its value is written into the pages. It must finish
// before requests are served, because the pages are read without app.mu.
void fillPages(App &app) {
  app.pages.editor = fill(app, std::string(assets::editorPage));
  app.pages.print = fill(app, std::string(assets::printPage));
  app.pages.game = fill(app, std::string(assets::gamePage));
}

// Returns 0 when the request may go on. The method is judged last, so a GET with a wrong token
// gets 403 and only one with the right token gets 405.
int refusal(const App &app, const Request &req) {
  if (!hostAllowed(req.host) || !sameToken(req.token, app.token)) return 403;
  if (req.method != "POST") return 405;
  return 0;
}

// rfind from position 0 tests only the start of the path. An unknown path under /api/ can pass
// here too; dispatch then answers it with 404.
bool readsBody(const App &app, const Request &req) { return req.path.rfind("/api/", 0) == 0 && refusal(app, req) == 0; }

Response dispatch(App &app, const Request &req) {
  Response res;
  // Comes before the routing so that it covers every path, including "/", which asks for no token.
  if (!hostAllowed(req.host)) {
    errorReply(res, 403, "forbidden");
    return res;
  }
  if (req.path == "/print") return storedPage(app, req, true);
  if (req.path == "/play") return storedPage(app, req, false);
  // A picture is fetched by the pages' <img> elements, which send no header: its own guard.
  if (req.path.rfind("/api/pictures/", 0) == 0) return pictures::serve(app, req);
  for (const Route &route : kApi) {
    // Whole paths are compared, so "/api/pdf" does not catch "/api/pdf/soon".
    if (req.path != route.path) continue;
    if (const int status = refusal(app, req)) {
      errorReply(res, status, status == 405 ? "method" : "forbidden");
    } else {
      {
        // Only requests that passed the guard count as a sign of life. The lock ends before the
        // handler runs, so a slow handler does not hold it.
        std::lock_guard lock(app.mu);
        app.ping = Clock::now();
      }
      if (Error e = route.handler(app, req, res)) {
        // Drops whatever the handler wrote before it failed, so the error is not mixed with half
        // an answer.
        res = Response{};
        errorReply(res, e);
      }
    }
    return res;
  }
  if (req.path == "/")
    page(res, app.pages.editor);
  else
    errorReply(res, 404, "404 page not found");
  return res;
}

// dispatch has already renewed app.ping before calling this, so the answer is all that is left to
// do.
Error apiPing(App &, const Request &, Response &res) {
  reply(res, "true");
  return Error();
}
