// The kept printing browser: its start and end, the idle timer, and one print over DevTools.
#include "pdf_browser.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "base64.h"
#include "folders.h"
#include "pdf_devtools.h"
#include "pdf_join.h"
#include "platform/platform.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A browser that cannot answer its first command within this time is taken for one that cannot be
// driven through a pipe. A cold start takes 1 to 3 s on a busy machine.
constexpr auto kHandshakeLimit = 20s;
// How long a browser whose pipe we closed may take to end before it is killed.
constexpr auto kEndGrace = 3s;
// A page of more elements than this is a large one: the 20-station kit with every option has about
// 4,000, the same kit for 8 teams about 29,000.
constexpr int64_t kLargePage = 12000;
// Once the document has loaded: the fonts in use and every picture ready, those drawn inside an
// SVG (a jigsaw's pieces) too. Says how many elements the page holds.
const char *const kReady = R"((async () => {
  await document.fonts.ready;
  await Promise.all(Array.from(document.images, (img) => img.complete ? null :
    new Promise((done) => { img.addEventListener("load", done); img.addEventListener("error", done); })));
  await Promise.all(Array.from(document.querySelectorAll("svg image"), (node) => {
    const href = node.getAttribute("href") || node.getAttribute("xlink:href");
    if (!href) return null;
    const img = new Image();
    img.src = href;
    return img.decode().catch(() => null);
  }));
  return document.getElementsByTagName("*").length;
})())";

struct Tab {
  // Its own browser context, for a tab that prints a part of a large document: a renderer process
  // of its own, so that the parts are laid out and printed at once. Empty for the printing tab.
  std::string context;
  std::string target, session; // empty until it is opened, and after a failure
  // The page the tab shows, loaded and ready: its address, and the caller's name for what it shows
  // (the stored kit's version), with the part it was cut to. Empty when unknown: no tab yet, a load
  // under way or failed.
  std::string shownAddress, shownPage;
  int64_t shownElements = 0; // how many elements the last page loaded holds (before any cut)
};

struct Browser {
  std::string exe;
  platform::Process proc;
  std::unique_ptr<DevTools> dev;
  // The tab that prints, kept between prints: a new tab costs a renderer's start (0.2 to 0.5 s),
  // and closing one as much again.
  Tab tab;
  // The tabs that print the other parts of a large document beside it (see printParts), each in a
  // context of its own; closed soon after the print, since each holds a whole kit's page.
  std::vector<Tab> helpers;
  bool startTabLooked = false; // whether the tab the browser opened with was looked for
  std::mutex mu;
  std::condition_variable cv;
  bool ended = false; // under mu
};

struct Kept {
  std::mutex mu; // held through a whole print, and by the idle timer while it ends the browser
  std::shared_ptr<Browser> browser;
  std::set<std::string> refused; // browsers that did not answer through their pipe
  Clock::time_point lastUse;
  std::chrono::milliseconds idleLimit = 3min;
  // After a large page (a kit of many sheets) the browser holds over a gigabyte, which it gives back
  // only by ending: it is then ended sooner. The next print starts it again, and the editor asks
  // for that as the pointer reaches the PDF button.
  std::chrono::milliseconds largeIdleLimit = 20s;
  bool large = false;           // the browser has loaded a large page since it started
  std::condition_variable wake; // the idle timer's
  bool timerRunning = false;
  std::atomic<int> stops = 0; // stopKeptBrowser calls: a start asked for before one is dropped
};

// Never destroyed: the idle timer may still wait on it while the program ends.
Kept &kept() {
  static Kept *k = new Kept;
  return *k;
}

// Lets the browser go: hangs up its pipe, waits a moment for it to end by itself, then kills it
// (at once when `kill`), and returns once the process has ended, so that a new browser can take
// its profile folder.
void retire(std::shared_ptr<Browser> &slot, bool kill) {
  if (!slot) return;
  std::shared_ptr<Browser> b = std::move(slot);
  if (!kill) b->dev->hangUp();
  std::unique_lock lock(b->mu);
  if (kill || !b->cv.wait_for(lock, kEndGrace, [&] { return b->ended; })) {
    lock.unlock();
    platform::killProcess(b->proc);
    lock.lock();
    b->cv.wait(lock, [&] { return b->ended; });
  }
}

void idleTimer() {
  Kept &k = kept();
  std::unique_lock lock(k.mu);
  for (;;) {
    if (!k.browser) {
      k.wake.wait(lock);
      continue;
    }
    const auto due = k.lastUse + (k.large ? std::min(k.idleLimit, k.largeIdleLimit) : k.idleLimit);
    if (Clock::now() >= due) {
      retire(k.browser, false);
      k.large = false;
      continue;
    }
    k.wake.wait_until(lock, due);
  }
}

// Starts the browser and checks that it answers through its pipe.
Error start(const std::string &exe, const std::vector<std::string> &extraArgs, Clock::time_point deadline,
            std::shared_ptr<Browser> &out) {
  std::vector<std::string> args{"--headless=new", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
                                "--user-data-dir=" + platform::join(dataDir(), "pdf"),
                                // no omnibox pop-up page (a second of work and 160 MB nobody sees)
                                "--disable-features=WebUIOmniboxPopup,WebUIOmniboxAimPopup", "--disable-extensions",
                                "--disable-component-update", "--disable-background-networking", "--disable-sync",
                                "--mute-audio"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  // It opens with one blank tab, which the first print takes, rather than its new-tab page (a page
  // of its own with a renderer's work that nobody sees) beside a second tab.
  args.push_back("about:blank");
  auto b = std::make_shared<Browser>();
  b->exe = exe;
  platform::Channel channel;
  if (Error e = platform::startWithPipe(exe, args, &b->proc, &channel)) return e;
  b->dev = std::make_unique<DevTools>(channel);
  // The waiter: once the process has ended, every wait on its pipe ends too.
  std::thread([b] {
    platform::waitProcess(b->proc);
    b->dev->markGone();
    std::lock_guard lock(b->mu);
    b->ended = true;
    b->cv.notify_all();
  }).detach();
  out = b;
  return b->dev->call("Browser.getVersion", json::object(), "", std::min(deadline, Clock::now() + kHandshakeLimit));
}

// The blank tab the browser opened with, when it is still there and nobody uses it; "" otherwise.
std::string startTab(Browser &b, Clock::time_point deadline) {
  b.startTabLooked = true;
  json r;
  if (b.dev->call("Target.getTargets", json::object(), "", deadline, &r)) return "";
  const auto infos = r.find("targetInfos");
  if (infos == r.end() || !infos->is_array()) return "";
  for (const json &t : *infos) {
    if (textOf(t, "type") != "page" || textOf(t, "url") != "about:blank") continue;
    const auto attached = t.find("attached");
    if (attached == t.end() || !attached->is_boolean() || !attached->get<bool>()) return textOf(t, "targetId");
  }
  return "";
}

// Opens a tab (the printing tab the first time in the tab the browser opened with; a part's tab in
// a browser context of its own) and enables the events a print waits for.
Error openTab(Browser &b, Tab &t, bool ownContext, Clock::time_point deadline) {
  json r;
  json create = {{"url", "about:blank"}};
  t.target.clear();
  if (ownContext) {
    if (Error e = b.dev->call("Target.createBrowserContext", json::object(), "", deadline, &r)) return e;
    t.context = textOf(r, "browserContextId");
    create["browserContextId"] = t.context;
  } else if (!b.startTabLooked) {
    t.target = startTab(b, deadline);
  }
  if (t.target.empty()) {
    if (Error e = b.dev->call("Target.createTarget", create, "", deadline, &r)) return e;
    t.target = textOf(r, "targetId");
  }
  if (Error e = b.dev->call("Target.attachToTarget", {{"targetId", t.target}, {"flatten", true}}, "", deadline, &r))
    return e;
  t.session = textOf(r, "sessionId");
  if (Error e = b.dev->call("Page.enable", json::object(), t.session, deadline)) return e;
  // The pictures stand still, as they do on paper: an animated page draws frames all the time it
  // loads, prints and then waits for the next print.
  const json still = {{"features", json::array({{{"name", "prefers-reduced-motion"}, {"value", "reduce"}}})}};
  if (Error e = b.dev->call("Emulation.setEmulatedMedia", still, t.session, deadline)) return e;
  return b.dev->call("Page.setLifecycleEventsEnabled", {{"enabled", true}}, t.session, deadline);
}

void closeTab(Browser &b, Tab &t, Clock::time_point deadline) {
  const auto until = std::max(deadline, Clock::now() + 2s);
  if (!t.target.empty() && !b.dev->gone()) (void)b.dev->call("Target.closeTarget", {{"targetId", t.target}}, "", until);
  // the context's renderer ends with it, and gives its memory back
  if (!t.context.empty() && !b.dev->gone())
    (void)b.dev->call("Target.disposeBrowserContext", {{"browserContextId", t.context}}, "", until);
  t = Tab();
}

// The whole number a Runtime.evaluate answered with, or 0.
int64_t evaluatedNumber(const json &r) {
  if (const auto v = r.find("result"); v != r.end() && v->is_object()) {
    const auto n = v->find("value");
    if (n != v->end() && n->is_number_integer()) return n->get<int64_t>();
  }
  return 0;
}

// Loads the page in a tab and waits until it is ready, unless the tab shows that very page already
// (a page prepared for the print, or the last one printed).
Error loadInTab(Browser &b, Tab &t, const std::string &address, const std::string &page, Clock::time_point deadline) {
  if (!page.empty() && t.shownPage == page && t.shownAddress == address) return Error();
  t.shownAddress.clear();
  t.shownPage.clear();
  DevTools &dev = *b.dev;
  const std::string &session = t.session;
  json r;
  dev.forget(session);
  if (Error e = dev.call("Page.navigate", {{"url", address}}, session, deadline, &r)) return e;
  if (r.contains("errorText")) return Error::internal("navigate: " + textOf(r, "errorText"));
  const std::string loader = textOf(r, "loaderId");
  const auto loaded = [&](const json &p) { return textOf(p, "name") == "load" && textOf(p, "loaderId") == loader; };
  if (Error e = dev.waitFor("Page.lifecycleEvent", session, loaded, deadline)) return e;
  if (Error e = dev.call("Runtime.evaluate", {{"expression", kReady}, {"awaitPromise", true}, {"returnByValue", true}},
                         session, deadline, &r))
    return e;
  if (r.contains("exceptionDetails")) return Error::internal("the page did not get ready");
  t.shownElements = evaluatedNumber(r);
  t.shownAddress = address;
  t.shownPage = page;
  return Error();
}

// Keeps only part `part` of `parts` of the page's sheets (an equal share, in order), so that the tab
// prints that part alone; the sheets were fitted on the whole page. Says how many sheets it kept.
Error cutTab(Browser &b, Tab &t, int part, int parts, Clock::time_point deadline, int64_t &kept) {
  const std::string cut = "((part, parts) => {\n"
                          "  const sheets = Array.from(document.getElementById(\"sheets\").children);\n"
                          "  const from = Math.floor(part * sheets.length / parts);\n"
                          "  const to = Math.floor((part + 1) * sheets.length / parts);\n"
                          "  sheets.forEach((s, i) => { if (i < from || i >= to) s.remove(); });\n"
                          "  return to - from;\n"
                          "})(" +
                          std::to_string(part) + ", " + std::to_string(parts) + ")";
  json r;
  if (Error e =
          b.dev->call("Runtime.evaluate", {{"expression", cut}, {"returnByValue", true}}, t.session, deadline, &r))
    return e;
  if (r.contains("exceptionDetails")) return Error::internal("the page could not be cut");
  kept = evaluatedNumber(r);
  return Error();
}

// Prints the page the tab shows.
Error printTab(Browser &b, Tab &t, Clock::time_point deadline, std::string &pdf) {
  // What the command line's --print-to-pdf asks for: the page's own size (A4 here), its
  // backgrounds, no header or footer.
  const json options = {{"printBackground", true}, {"preferCSSPageSize", true}, {"displayHeaderFooter", false},
                        {"paperWidth", 8.27},      {"paperHeight", 11.69},      {"transferMode", "ReturnAsBase64"}};
  json r;
  if (Error e = b.dev->call("Page.printToPDF", options, t.session, deadline, &r)) return e;
  const auto data = r.find("data");
  if (data == r.end() || !data->is_string() || !decodeBase64(data->get_ref<const std::string &>(), pdf))
    return Error::internal("no pdf");
  return Error();
}

bool fatal(const Error &e) { return e && (e.message() == "timeout" || e.message() == "browser gone"); }

// Loads the page in a tab, opening it when there is none, keeps part `part` of `parts` of its
// sheets when there are several parts, and prints it unless `pdf` is null (a tab whose part holds
// no sheet prints nothing). A kept tab that fails (its page crashed while it waited) is closed, and
// all is tried once more in a new one.
Error printPart(Browser &b, Tab &t, bool ownContext, const std::string &address, const std::string &page, int part,
                int parts, Clock::time_point deadline, std::string *pdf) {
  const std::string cutPage =
      parts > 1 && !page.empty() ? page + " | part " + std::to_string(part) + "/" + std::to_string(parts) : page;
  for (int attempt = 0;; attempt++) {
    const bool reused = !t.session.empty();
    Error e = reused ? Error() : openTab(b, t, ownContext, deadline);
    int64_t sheets = 1;
    // a tab cut to this very part of this page prints it as it is
    const bool cutAlready = parts > 1 && !page.empty() && t.shownPage == cutPage && t.shownAddress == address;
    if (!e && !cutAlready) e = loadInTab(b, t, address, page, deadline);
    if (!e && !cutAlready && parts > 1 && pdf) {
      e = cutTab(b, t, part, parts, deadline, sheets);
      t.shownPage = e ? "" : cutPage; // the tab no longer shows the whole page
    }
    if (!e && pdf && sheets > 0) e = printTab(b, t, deadline, *pdf);
    if (!e || fatal(e)) return e;
    closeTab(b, t, deadline);
    if (!reused || attempt > 0) return e;
  }
}

// Loads the page and prints it, unless `pdf` is null. A large document goes in `parts` parts at
// once, each in a tab of its own (with a renderer process of its own): laying out a document for
// print and drawing its pages take one processor, and most of a large print is that (two seconds
// for the whole 8-team kit before its first page is drawn). Every tab loads and fits the whole page
// as it is, so that each sheet is exactly as in one print, then keeps its share of the sheets; the
// parts are then joined into one file in order.
Error printParts(Browser &b, const std::string &address, const std::string &page, int parts, Clock::time_point deadline,
                 std::string *pdf) {
  if (parts <= 1) return printPart(b, b.tab, false, address, page, 0, 1, deadline, pdf);
  if (b.helpers.size() < static_cast<size_t>(parts - 1)) b.helpers.resize(static_cast<size_t>(parts - 1));
  std::vector<std::string> out(static_cast<size_t>(parts));
  std::vector<Error> errors(static_cast<size_t>(parts));
  std::vector<std::thread> others;
  for (int i = 1; i < parts; i++)
    others.emplace_back([&, i] {
      const auto n = static_cast<size_t>(i);
      errors[n] = printPart(b, b.helpers[n - 1], true, address, page, i, parts, deadline, pdf ? &out[n] : nullptr);
    });
  errors[0] = printPart(b, b.tab, false, address, page, 0, parts, deadline, pdf ? &out[0] : nullptr);
  for (std::thread &t : others) t.join();
  for (const Error &e : errors)
    if (fatal(e)) return e;
  for (const Error &e : errors)
    if (e) return e;
  if (!pdf) return Error();
  std::erase_if(out, [](const std::string &part) { return part.empty(); });
  if (out.size() == 1) {
    *pdf = std::move(out[0]);
    return Error();
  }
  return joinPdfs(out, *pdf);
}

// The running kept browser for `exe`, started when there is none (the caller holds k.mu).
// `cannotDrive` as for printWithKeptBrowser.
Error ensureBrowser(Kept &k, const std::string &exe, const std::vector<std::string> &extraArgs,
                    Clock::time_point deadline, bool &cannotDrive) {
  cannotDrive = false;
  if (k.refused.count(exe)) {
    cannotDrive = true;
    return Error::internal("cannot drive");
  }
  if (k.browser && (k.browser->exe != exe || k.browser->dev->gone())) retire(k.browser, false);
  if (k.browser) return Error();
  std::shared_ptr<Browser> b;
  if (Error e = start(exe, extraArgs, deadline, b)) {
    retire(b, true);
    k.refused.insert(exe);
    cannotDrive = true;
    return e;
  }
  k.browser = std::move(b);
  k.large = false;
  k.lastUse = Clock::now();
  k.wake.notify_all();
  if (!k.timerRunning) {
    k.timerRunning = true;
    std::thread(idleTimer).detach();
  }
  return Error();
}

// After a print in parts: the parts' tabs are closed, and their renderers end with what they held.
// After a large print: the tab leaves the page for a blank one and the browser is asked to give
// back what it can, so that it holds little for the seconds until it ends (a fifth of what it held).
// A print of the same kit then loads its page again. `shown` is what the tab showed for the print.
void letGoAfterPrint(Kept &k, bool large, const std::string &address, const std::string &shown) {
  std::thread([&k, large, address, shown] {
    std::lock_guard lock(k.mu);
    if (!k.browser) return;
    Browser &b = *k.browser;
    const auto deadline = Clock::now() + 5s;
    for (Tab &t : b.helpers) closeTab(b, t, deadline);
    b.helpers.clear();
    // not when a later print or load took the tab meanwhile
    if (!large || b.tab.session.empty() || b.tab.shownAddress != address || b.tab.shownPage != shown) return;
    b.tab.shownAddress.clear();
    b.tab.shownPage.clear();
    b.dev->forget(b.tab.session);
    json r;
    if (Error e = b.dev->call("Page.navigate", {{"url", "about:blank"}}, b.tab.session, deadline, &r)) {
      if (fatal(e)) retire(k.browser, true);
      return;
    }
    (void)b.dev->call("HeapProfiler.collectGarbage", json::object(), b.tab.session, deadline);
    (void)b.dev->call("Memory.simulatePressureNotification", {{"level", "critical"}}, b.tab.session, deadline);
  }).detach();
}

// After a print or a load: the idle time counts from now, and shortly after a large page.
void used(Kept &k) {
  k.lastUse = Clock::now();
  if (k.browser && k.browser->tab.shownElements > kLargePage) k.large = true;
  k.wake.notify_all();
}

} // namespace

Error printWithKeptBrowser(const std::string &exe, const std::vector<std::string> &extraArgs,
                           const std::string &address, const std::string &page, int parts, const std::string &path,
                           Clock::time_point deadline, bool &cannotDrive) {
  Kept &k = kept();
  std::unique_lock lock(k.mu);
  if (Error e = ensureBrowser(k, exe, extraArgs, deadline, cannotDrive)) return e;
  std::string pdf;
  Error e = printParts(*k.browser, address, page, parts, deadline, &pdf);
  used(k);
  if (fatal(e)) {
    // Stuck or dead: the next print starts a new browser.
    retire(k.browser, true);
    return e;
  }
  const bool large = k.browser->tab.shownElements > kLargePage; // this print's page
  const bool helpers = !k.browser->helpers.empty();
  const std::string shown = k.browser->tab.shownPage;
  lock.unlock();
  if (large || helpers) letGoAfterPrint(k, large && !e, address, shown);
  if (e) return e;
  if (pdf.size() < 1000) return Error::internal("no pdf");
  const std::string part = path + ".part";
  if (Error w = platform::replaceFile(part, pdf, 0644)) {
    platform::removeFile(part);
    return w;
  }
  // The name was free when chosen; if a file took it meanwhile, it is not replaced.
  Error m = platform::moveNoReplace(part, path);
  if (m) platform::removeFile(part);
  // The PDF and its text as it came through the pipe were several times its size.
  std::string().swap(pdf);
  platform::releaseFreeMemory();
  return m;
}

void startKeptBrowser(const std::string &exe, const std::vector<std::string> &extraArgs) {
  Kept &k = kept();
  const int stops = k.stops; // read without waiting for a print that holds the lock
  std::thread([exe, extraArgs, stops, &k] {
    std::lock_guard lock(k.mu);
    if (k.stops != stops) return; // ended meanwhile (the program is ending)
    const auto deadline = Clock::now() + kHandshakeLimit;
    bool cannotDrive = false;
    if (ensureBrowser(k, exe, extraArgs, deadline, cannotDrive) || !k.browser->tab.session.empty()) return;
    if (Error e = openTab(*k.browser, k.browser->tab, false, deadline)) {
      if (fatal(e))
        retire(k.browser, true);
      else
        closeTab(*k.browser, k.browser->tab, deadline);
    }
  }).detach();
}

void prepareKeptPage(const std::string &exe, const std::vector<std::string> &extraArgs, const std::string &address,
                     const std::string &page, int parts, Clock::time_point deadline) {
  Kept &k = kept();
  std::lock_guard lock(k.mu);
  bool cannotDrive = false;
  if (ensureBrowser(k, exe, extraArgs, deadline, cannotDrive)) return;
  const Error e = printParts(*k.browser, address, page, parts, deadline, nullptr);
  used(k);
  if (fatal(e)) retire(k.browser, true);
}

void stopKeptBrowser() {
  Kept &k = kept();
  std::lock_guard lock(k.mu);
  retire(k.browser, false);
  k.refused.clear();
  ++k.stops;
}

void setKeptBrowserIdleLimit(std::chrono::milliseconds limit, std::chrono::milliseconds afterLarge) {
  Kept &k = kept();
  std::lock_guard lock(k.mu);
  k.idleLimit = limit;
  k.largeIdleLimit = afterLarge;
  k.wake.notify_all();
}
