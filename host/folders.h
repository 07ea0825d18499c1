// The program's folders and the two launch operations that other parts reuse.
#pragma once
#include <string>

// Where the browser profiles live: the local application-data folder joined with "Riddlehall".
std::string dataDir();
// Where every file for the organizer is written: Documents joined with "חדרי בריחה".
std::string outputDir();
// The browser that shows the window and prints PDFs; "" when none is installed.
std::string edgePath();
// Opens a browser window on a local address, or the default browser when ours is missing.
void openApp(const std::string &address);
// Hands a target to the system's default handler.
void openPath(const std::string &target);
