// Printing to PDF: through the kept browser, or with a browser started for the one file when that
// browser cannot be driven.
#include "export.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "folders.h"
#include "pdf_browser.h"
#include "platform/platform.h"

Error makePDF(const std::string &address, const std::string &path, int limitSeconds, const std::string &page,
              int parts) {
  const std::string browser = edgePath();
  if (browser.empty()) return Error::internal("no edge");
  bool cannotDrive = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
  Error e =
      printWithKeptBrowser(browser, platform::browserExtraArgs(), address, page, parts, path, deadline, cannotDrive);
  if (!cannotDrive) return e;
  return printByCommandLine(browser, address, path, limitSeconds);
}

void startPdfBrowser() {
  const std::string browser = edgePath();
  if (!browser.empty()) startKeptBrowser(browser, platform::browserExtraArgs());
}

void preparePdfPage(const std::string &address, const std::string &page, int limitSeconds, int parts) {
  const std::string browser = edgePath();
  if (browser.empty()) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
  prepareKeptPage(browser, platform::browserExtraArgs(), address, page, parts, deadline);
}

int pdfParts(size_t stationPages) {
  const std::string said = platform::env("RIDDLEHALL_PDF_PARTS");
  if (said.size() == 1 && said[0] >= '1' && said[0] <= '8') return said[0] - '0';
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<int>(std::clamp<size_t>(std::min(cores, stationPages / 30), 1, 4));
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
    return Error::internal("timeout");
  }
  lock.unlock();
  if (platform::fileSize(part) < 1000) {
    platform::removeFile(part);
    return Error::internal("no pdf");
  }
  // The name was free when chosen; if a file took it meanwhile, it is not replaced.
  if (Error e = platform::moveNoReplace(part, path)) {
    platform::removeFile(part);
    return e;
  }
  return Error();
}
