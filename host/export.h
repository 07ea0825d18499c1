// Word and PDF kits written into the output folder.
#pragma once
#include <string>

#include "error.h"

// Has the browser print `address` into `path` headless: the kept browser over its DevTools pipe,
// or, when the browser cannot be driven that way, printByCommandLine. Fails with "no edge",
// "no pdf", "timeout", "browser gone" or the system's words; the user never sees these.
Error makePDF(const std::string &address, const std::string &path, int limitSeconds);

// Starts the browser that makePDF prints with, ahead of the first print, when it is found and
// can be driven; returns at once.
void startPdfBrowser();

// Starts `browser` to print `address` into path + ".part" by itself and end; moves the file to
// `path` when it holds at least 1000 bytes. Killed after limitSeconds.
Error printByCommandLine(const std::string &browser, const std::string &address, const std::string &path,
                         int limitSeconds);
