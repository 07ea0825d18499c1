// Printing a kit to a PDF file with the browser.
#pragma once
#include <string>

#include "error.h"

// Has the browser print `address` into `path` headless: the kept browser over its DevTools pipe,
// or, when the browser cannot be driven that way, printByCommandLine. Fails with "no edge",
// "no pdf", "timeout", "browser gone" or the system's words; the user never sees these.
// `page` names what the address shows (the stored kit's version), when it is known: a page that
// preparePdfPage loaded, or the last one printed, is not loaded again.
Error makePDF(const std::string &address, const std::string &path, int limitSeconds, const std::string &page = "",
              int parts = 1);

// Starts the browser that makePDF prints with, ahead of the first print, when it is found and
// can be driven; returns at once.
void startPdfBrowser();

// Loads `address`, which shows `page`, ready for makePDF to print, starting the browser when
// needed; returns once it is loaded (or has failed, which the print then meets itself).
void preparePdfPage(const std::string &address, const std::string &page, int limitSeconds, int parts = 1);

// In how many parts at once a kit of `stationPages` station pages (its stations times the teams
// printed) is printed: one for most kits; for a large one, one a processor, up to four, with at
// least 30 such pages a part. RIDDLEHALL_PDF_PARTS, when set to a number from 1 to 8, says it instead.
int pdfParts(size_t stationPages);

// Starts `browser` to print `address` into path + ".part" by itself and end; moves the file to
// `path` when it holds at least 1000 bytes. Killed after limitSeconds.
Error printByCommandLine(const std::string &browser, const std::string &address, const std::string &path,
                         int limitSeconds);
