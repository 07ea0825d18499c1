// The export routes: the Word and PDF kits (/api/docx, /api/pdf, and /api/pdf/soon that readies
// the printing browser) and the stand-alone game file (/api/export), each written into the output
// folder.
#include <mutex>

#include "export.h"
#include "files.h"
#include "json_util.h"
#include "kit_intake.h"
#include "pictures.h"
#include "routes.h"
#include "word/docx.h"

namespace {

const char *const kPdfFailure = "לא הצלחנו ליצור PDF. אפשר להשתמש בכפתור ההדפסה ולבחור \"שמירה כ-PDF\".";

// One PDF at a time: the kit it stored stays the one /print shows until its browser has printed
// it, and two exports never choose the same free name.
std::mutex &pdfTurn() {
  static std::mutex *m = new std::mutex; // never destroyed: a request may still hold it at the end
  return *m;
}

// What /print shows, as the printing tab knows it: the stored kit's version. The print window may
// store another kit while the tab loads /print (it does not wait for a PDF to be made), and the
// tab may then show that one; but any kit stored after this version has a new one, so a page
// named by it is never taken for another kit.
std::string pageOf(uint64_t kitVersion) { return "kit " + std::to_string(kitVersion); }

std::string printAddress(const App &app) { return serverAddress() + "/print?k=" + app.token; }

// The station pages a kit prints: its stations for each team printed.
size_t stationPages(const Kit &kit, const PrintOptions &options) {
  const size_t sets = options.team >= 0 || kit.teams.empty() ? 1 : kit.teams.size();
  return options.pages ? kit.stations.size() * sets : 0;
}

Error exportKit(App &app, const Request &req, Response &res, bool docx) {
  KitRequest kr;
  Kit kit;
  if (Error e = readKit(req, kr, kit, docx ? kDocxRequestLimit : kKitRequestLimit)) return e;
  if (docx && hasFigures(kit)) dropFigures(kr); // the print page draws them itself
  std::unique_lock<std::mutex> turn;
  if (!docx) turn = std::unique_lock(pdfTurn());
  const uint64_t version = storeKit(app, std::move(kr));
  std::string folder;
  if (Error e = makeOutputDir(folder)) return e;
  const PrintOptions options = printOptions(kr.options);
  std::string stem = fileName(kit.title) + " - ערכה";
  // one team's set alone carries the team's name
  if (options.team >= 0 && static_cast<size_t>(options.team) < kit.teams.size())
    stem += " - " + fileName(kit.teams[static_cast<size_t>(options.team)].name);
  std::string path;
  if (docx) {
    std::string bytes;
    // the stations' pictures from the store; one it no longer has is left out of the file
    const word::PictureReader pictures = [](std::string_view id, std::string &data, std::string &type) {
      pictures::Picture picture;
      if (pictures::read(std::string(id), picture)) return false;
      data = std::move(picture.bytes), type = std::move(picture.type);
      return true;
    };
    if (Error e = buildDocx(kit, options, pictures, bytes)) return e;
    if (Error e =
            writeOutput(folder, stem, ".docx", bytes, "לא הצלחנו לשמור את הקובץ. אולי הוא פתוח בתוכנה אחרת?", path))
      return e;
  } else {
    path = uniquePath(folder, stem, ".pdf");
    if (path.empty()) return Error(kPdfFailure);
    if (makePDF(printAddress(app), path, app.pdfLimitSeconds, pageOf(version), pdfParts(stationPages(kit, options))))
      return Error(kPdfFailure);
  }
  reply(res, "{\"name\":" + quote(baseName(path)) + ",\"path\":" + quote(path) + "}");
  return Error();
}

} // namespace

Error apiDocx(App &app, const Request &req, Response &res) { return exportKit(app, req, res, true); }
Error apiPdf(App &app, const Request &req, Response &res) { return exportKit(app, req, res, false); }

// The editor asks for this when the pointer or the keyboard reaches its PDF button: the printing
// browser starts while the organizer is still about to click, not after. With the export's own
// request (a room that is ready), the kit's page is also loaded and fitted in the printing tab, so
// that the click has only to print it; the answer comes once it is. While a PDF is being made,
// or without a kit, only the browser is started.
Error apiPdfSoon(App &app, const Request &req, Response &res) {
  KitRequest kr;
  Kit kit;
  std::unique_lock turn(pdfTurn(), std::try_to_lock);
  if (!turn.owns_lock() || readKit(req, kr, kit)) {
    startPdfBrowser();
  } else {
    const PrintOptions options = printOptions(kr.options);
    const uint64_t version = storeKit(app, std::move(kr));
    preparePdfPage(printAddress(app), pageOf(version), app.pdfLimitSeconds, pdfParts(stationPages(kit, options)));
  }
  reply(res, "true");
  return Error();
}

Error apiExport(App &app, const Request &req, Response &res) {
  KitRequest kr;
  Kit kit;
  if (Error e = readKit(req, kr, kit)) return e;
  if (!usableGame(kr.game)) return Error(kInvalidRoom);
  // The stations' pictures go into the game itself, so that the file plays without the program.
  std::string pictures;
  if (Error e = pictures::carried(kr.game, pictures)) return e;
  std::string folder;
  if (Error e = makeOutputDir(folder)) return e;
  // The page as served, then without the token, so a player's copy can never call the program.
  std::string text = app.pages.game;
  for (size_t at; (at = text.find(app.token)) != std::string::npos;) text.erase(at, app.token.size());
  const auto replaceFirst = [&](std::string_view placeholder, const std::string &value) {
    const size_t at = text.find(placeholder);
    if (at != std::string::npos) text.replace(at, placeholder.size(), value);
  };
  // __LIVE__ first: the game is the organizer's text and may itself read "__LIVE__".
  replaceFirst("__LIVE__", "");
  replaceFirst("__GAME__", pictures.empty() ? safeJSON(kr.game) : canonicalWith(kr.game, "pictures", pictures));
  std::string path;
  if (Error e = writeOutput(folder, fileName(kit.title) + " - משחק", ".html", text, "לא הצלחנו לשמור את הקובץ", path))
    return e;
  reply(res, "{\"name\":" + quote(baseName(path)) + ",\"path\":" + quote(path) + "}");
  return Error();
}
