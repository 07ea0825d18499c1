// The headless browser kept for printing PDFs: started by the first print, driven through its
// DevTools pipe (never a port another program could reach), ended after a few idle minutes (20 s
// after a large page) and with the program.
#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "error.h"

// Prints `address` into `path` with the kept browser `exe`, starting it when it is not running:
// the page is loaded, its fonts and pictures are waited for, and the PDF goes to path + ".part"
// and is then moved to `path`, which is never replaced. `page` names what the address shows (the
// stored kit's version), or is empty when that is not known: a page that the printing tab shows
// already, loaded and ready, is printed as it is. Everything must be done by the deadline,
// or the browser is killed and the print fails with "timeout". A browser that dies meanwhile
// fails it with "browser gone" (the next print starts a new one); other failures are "no pdf"
// or the browser's words. A large page goes in `parts` parts at once, each printed by a tab of its
// own, and the parts are joined into one file (1: the whole page in the printing tab).
// `cannotDrive` is set when the browser does not answer through its pipe at all (an old browser,
// a failed start): nothing was printed, and this browser is not tried that way again in this run.
Error printWithKeptBrowser(const std::string &exe, const std::vector<std::string> &extraArgs,
                           const std::string &address, const std::string &page, int parts, const std::string &path,
                           std::chrono::steady_clock::time_point deadline, bool &cannotDrive);

// Loads `address`, which shows `page`, in the printing tab (and in the tabs of its other parts when
// it is to be printed in `parts` parts) and waits until it is ready, starting the browser when it
// is not running, so that a print of it that follows has only to print.
// Returns once it is loaded, or has failed: a print that follows then meets the failure itself.
void prepareKeptPage(const std::string &exe, const std::vector<std::string> &extraArgs, const std::string &address,
                     const std::string &page, int parts, std::chrono::steady_clock::time_point deadline);

// Starts the kept browser and opens its printing tab in the background, when they are not ready
// yet, so that the first print does not wait for them. Nothing happens for a browser that could
// not be driven; a print asked for meanwhile waits for the start and then uses it.
void startKeptBrowser(const std::string &exe, const std::vector<std::string> &extraArgs);

// Ends the kept browser now, if there is one, and forgets which browsers could not be driven.
void stopKeptBrowser();

// How long the kept browser may stay without printing before it is ended, and how long after it
// has loaded a large page (a kit of many sheets, which leaves the browser holding much memory).
void setKeptBrowserIdleLimit(std::chrono::milliseconds limit,
                             std::chrono::milliseconds afterLarge = std::chrono::seconds(20));
