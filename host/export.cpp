// The kit export routes (/api/docx and /api/pdf) and printing to PDF: through the kept browser, or
// with a browser started for the one file when that browser cannot be driven.
#include "export.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "files.h"
#include "folders.h"
#include "json_util.h"
#include "kit_intake.h"
#include "pdf_browser.h"
#include "pictures.h"
#include "platform/platform.h"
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

std::string printAddress(const App &app) { return std::string("http://127.0.0.1:47823/print?k=") + app.token; }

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
    if (makePDF(printAddress(app), path, app.pdfLimitSeconds, pageOf(version))) return Error(kPdfFailure);
  }
  reply(res, "{\"name\":" + quote(baseName(path)) + ",\"path\":" + quote(path) + "}");
  return Error();
}

} // namespace

Error makePDF(const std::string &address, const std::string &path, int limitSeconds, const std::string &page) {
  const std::string browser = edgePath();
  if (browser.empty()) return Error("no edge");
  bool cannotDrive = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
  Error e = printWithKeptBrowser(browser, platform::browserExtraArgs(), address, page, path, deadline, cannotDrive);
  if (!cannotDrive) return e;
  return printByCommandLine(browser, address, path, limitSeconds);
}

void startPdfBrowser() {
  const std::string browser = edgePath();
  if (!browser.empty()) startKeptBrowser(browser, platform::browserExtraArgs());
}

void preparePdfPage(const std::string &address, const std::string &page, int limitSeconds) {
  const std::string browser = edgePath();
  if (browser.empty()) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
  prepareKeptPage(browser, platform::browserExtraArgs(), address, page, deadline);
}

Error printByCommandLine(const std::string &browser, const std::string &address, const std::string &path,
                         int limitSeconds) {
  const std::string part = path + ".part";
  std::vector<std::string> args{"--headless=new",
                                "--disable-gpu",
                                "--no-first-run",
                                "--no-pdf-header-footer",
                                "--user-data-dir=" + platform::join(dataDir(), "pdf"),
                                "--virtual-time-budget=4000",
                                "--print-to-pdf=" + part};
  for (auto &extra : platform::browserExtraArgs()) args.push_back(extra);
  args.push_back(address);
  platform::Process proc;
  if (Error e = platform::startProcess(browser, args, true, false, &proc)) return e;

  // The waiter posts once and never waits itself, even when nobody listens any more.
  struct Outcome {
    std::mutex m;
    std::condition_variable cv;
    bool ended = false;
  };
  auto outcome = std::make_shared<Outcome>();
  std::thread([proc, outcome] {
    platform::waitProcess(proc);
    std::lock_guard lock(outcome->m);
    outcome->ended = true;
    outcome->cv.notify_one();
  }).detach();

  std::unique_lock lock(outcome->m);
  if (!outcome->cv.wait_for(lock, std::chrono::seconds(limitSeconds), [&] { return outcome->ended; })) {
    platform::killProcess(proc);
    // The profile folder is free again only once the browser has gone.
    outcome->cv.wait(lock, [&] { return outcome->ended; });
    lock.unlock();
    platform::removeFile(part); // the browser is gone; its half-written file is of no use
    return Error("timeout");
  }
  lock.unlock();
  if (platform::fileSize(part) < 1000) {
    platform::removeFile(part);
    return Error("no pdf");
  }
  // The name was free when chosen; if a file took it meanwhile, it is not replaced.
  if (Error e = platform::moveNoReplace(part, path)) {
    platform::removeFile(part);
    return e;
  }
  return Error();
}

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
    const uint64_t version = storeKit(app, std::move(kr));
    preparePdfPage(printAddress(app), pageOf(version), app.pdfLimitSeconds);
  }
  reply(res, "true");
  return Error();
}
