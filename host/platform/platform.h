// The only door to the operating system. Everything that differs between Windows and Linux (known
// folders, the browser, opening files, processes, randomness, the listening socket) lives behind
// these functions; linux.cpp and windows.cpp implement them, and nothing else includes OS headers.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"

namespace platform {

// Called once at start, before anything else (signal set-up and the like).
void init();

// The allocator: one memory pool, whatever the number of threads (the C library here would grow
// one per thread and keep what was freed in each); call first, before any thread starts. And a way
// to give memory that was freed back to the system, after a large request.
void limitMemoryPools();
void releaseFreeMemory();
// Lets the system take back the whole memory pages inside [data, data + size) that the program will
// seldom or never read again, built-in files once they were copied: they stop counting towards its
// resident memory, and come back unchanged if they are read after all. Only for constant data that
// is mapped from the executable; other memory is left as it is.
void forgetPages(const void *data, size_t size);

// Tells the user something when there is no window to say it in: a message box where the system
// has one (right to left, for Hebrew), else a line on standard error.
void showMessage(const std::string &title, const std::string &text);

// Fills buf with n bytes from the system's cryptographic random source; false when it fails.
bool randomBytes(unsigned char *buf, size_t n);

// An environment variable, or "" when it is unset.
std::string env(const char *name);

std::string tempDir();
std::string homeDir();
// Where per-user settings live (AppData on Windows, the XDG config folder here); "" when unknown.
std::string configDir();
// Where per-user local data lives (LocalAppData on Windows, the XDG data folder here); "" when unknown.
std::string localDataDir();
// The user's Documents folder as the system knows it; "" when it does not say.
std::string documentsDir();

// Joins path elements with the system's separator.
std::string join(const std::string &a, const std::string &b);
// The system's separator of path elements: '\\' on Windows (which takes '/' too), '/' here.
char separator();
// The length of a file name as the file system holds it to its limit of 255: UTF-16 units on
// Windows, bytes here.
size_t nameLength(std::string_view name);
// The path without its last element.
std::string parentDir(const std::string &path);

// The browser that shows our window and prints our PDFs, or "" when none is installed.
std::string browserPath();
// Arguments this system needs added to every browser start (none, or --no-sandbox when run as root).
std::vector<std::string> browserExtraArgs();

// Hands a file, folder or address to the system's default handler; never waits, never reports.
void openPath(const std::string &target);

// A started process that can be waited for and killed.
struct Process {
  int64_t id = 0; // the pid, or the process handle on Windows
};
// Starts exe with args. hidden: no window, no output on our console. detached: the process outlives
// us and is never waited for (out is then left empty).
Error startProcess(const std::string &exe, const std::vector<std::string> &args, bool hidden, bool detached,
                   Process *out);
// Waits for the process to end and releases it.
void waitProcess(Process p);
void killProcess(Process p);

// Our two ends of the pipes to a browser's DevTools connection: we write into `toChild` and read
// from `fromChild` (descriptors here, handles on Windows).
struct Channel {
  int64_t toChild = -1, fromChild = -1;
};
// Starts a browser, hidden, with a DevTools pipe: exe with args and then the switches that say
// where the pipe is (descriptors 3 and 4 here; handle numbers on Windows, where the browser and all
// it starts also live in a job that ends when we do). Only the browser gets the pipe's other ends.
Error startWithPipe(const std::string &exe, const std::vector<std::string> &args, Process *out, Channel *channel);
// Reads up to n bytes from our end of a pipe; waits for them. 0 when the other side is gone.
size_t readChannel(int64_t end, char *buf, size_t n);
// Writes all of data; false when the other side is gone.
bool writeChannel(int64_t end, const char *data, size_t n);
void closeChannel(int64_t end);

// Socket options for our listener: the port must belong to one process alone, so a second copy of
// the program fails to bind instead of sharing it.
void configureListener(uintptr_t socket);

// The local date and time now, broken down.
struct LocalTime {
  int year, month, day, hour, minute;
};
LocalTime localNow();

// Why writing in a folder failed, as the user can act on it.
enum class WriteFault { noSpace, readOnly, denied, other };
// The reason and what to do about it, in the user's words, as the end of a sentence that says what
// was not saved: "החדר לא נשמר כי " + writeFaultText(...) + ".".
inline std::string writeFaultText(WriteFault fault, const std::string &folder) {
  switch (fault) {
  case WriteFault::noSpace:
    return "אין מספיק מקום פנוי בדיסק: פנו מקום (מחקו קבצים שאינכם צריכים או רוקנו את סל המחזור) ונסו שוב";
  case WriteFault::readOnly: { // the sentence whole, with the folder in its place
    std::string text = "התיקייה {folder} נמצאת בכונן שמוגן מפני כתיבה: בטלו את ההגנה או חברו את הכונן מחדש, ונסו שוב";
    return text.replace(text.find("{folder}"), 8, folder);
  }
  case WriteFault::denied:
    return "אין לכם הרשאה לכתוב בתיקייה " + folder + ": תנו למשתמש שלכם הרשאת כתיבה בה ונסו שוב";
  default:
    return "המחשב לא הצליח לכתוב בתיקייה " + folder + ": בדקו שהכונן מחובר ושיש בו מקום, ונסו שוב";
  }
}

// The file functions below that write (createExclusive, replaceFile, makeDirs, moveNoReplace)
// fail with writeFaultText() as their message, for the folder they wrote in.

// Creates `path` with `data`, only when no file of that name exists (never overwrites); mode is the
// permission bits where the system has them.
Error createExclusive(const std::string &path, const std::string &data, int mode);
// Writes a complete copy of the file next to it, flushes it, renames it over `path` and flushes the
// folder, so that the new name survives a power cut.
Error replaceFile(const std::string &path, const std::string &data, int mode);
// The same with the file's text given as consecutive pieces, written as they are (no joined copy).
Error replaceFile(const std::string &path, const std::vector<std::string_view> &pieces, int mode);
// Creates a folder with any missing parents (0755).
Error makeDirs(const std::string &path);
// Whether a file can be written in an existing folder now: writes and removes an empty temporary
// file there. Missing folders are not made.
Error probeWrite(const std::string &folder);
// What the file system says about a path: 0 nothing there, 1 something there, -1 could not tell.
int pathState(const std::string &path);
// Size of a regular file, or -1.
int64_t fileSize(const std::string &path);
void removeFile(const std::string &path);
// Reads a whole file; false when it cannot be read.
bool readFile(const std::string &path, std::string &data);
// Gives a file a new name that must not exist yet; never replaces another file.
Error moveNoReplace(const std::string &from, const std::string &to);

} // namespace platform
