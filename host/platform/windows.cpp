// The platform layer on Windows: the shell's known folders, Edge under the program folders, the URL
// protocol handler through rundll32, CreateProcessW with hidden windows, BCrypt randomness, a port
// held exclusively, and files named in UTF-16 so that Hebrew folder and file names work everywhere.
#include "platform.h"

#include <winsock2.h>
// winsock2.h must come before windows.h
#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace platform {

namespace {

// --- text ------------------------------------------------------------------------------------

std::wstring wide(const std::string &text) {
  if (text.empty()) return L"";
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return L"";
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string narrow(const wchar_t *text, size_t length) {
  if (length == 0) return "";
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return "";
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), n, nullptr, nullptr);
  return out;
}

std::string narrow(const std::wstring &text) { return narrow(text.data(), text.size()); }

// The system's own description of an error code, in UTF-8, without the trailing line break.
std::string systemError(DWORD code) {
  wchar_t *buffer = nullptr;
  const DWORD n =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
  std::string message = n && buffer ? narrow(buffer, n) : "";
  if (buffer) LocalFree(buffer);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  return message.empty() ? "system error " + std::to_string(code) : message;
}

Error lastError() { return Error::internal(systemError(GetLastError())); }

// A failed write in `folder`, in the user's words.
Error writeError(DWORD code, const std::string &folder) {
  constexpr DWORD kDiskQuotaExceeded = 1295; // ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64's headers lack
  WriteFault fault = WriteFault::other;
  if (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL || code == kDiskQuotaExceeded)
    fault = WriteFault::noSpace;
  else if (code == ERROR_WRITE_PROTECT)
    fault = WriteFault::readOnly;
  else if (code == ERROR_ACCESS_DENIED)
    fault = WriteFault::denied;
  return Error(writeFaultText(fault, folder));
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// --- the Documents known folder ----------------------------------------------------------------

// FOLDERID_Documents. Declared here so the program needs neither shlobj.h nor its import library:
// both procedures are looked up by name when first needed.
const GUID kDocumentsFolder = {0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};

using GetKnownFolderPath = HRESULT(WINAPI *)(const GUID &, DWORD, HANDLE, PWSTR *);
using FreeTaskMemory = void(WINAPI *)(LPVOID);

struct ShellProcedures {
  GetKnownFolderPath getKnownFolderPath = nullptr;
  FreeTaskMemory freeTaskMemory = nullptr;
};

// Looks a procedure up in a system DLL; only the system folder is searched, never the current one.
template <typename Procedure> Procedure systemProcedure(const wchar_t *library, const char *name) {
  HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!module) return nullptr;
  // Through a plain function pointer first: GetProcAddress's own type matches no real procedure.
  return reinterpret_cast<Procedure>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

const ShellProcedures &shellProcedures() {
  static const ShellProcedures procedures = [] {
    ShellProcedures p;
    p.getKnownFolderPath = systemProcedure<GetKnownFolderPath>(L"shell32.dll", "SHGetKnownFolderPath");
    p.freeTaskMemory = systemProcedure<FreeTaskMemory>(L"ole32.dll", "CoTaskMemFree");
    return p;
  }();
  return procedures;
}

// --- processes -----------------------------------------------------------------------------------

// Quotes one argument so that CommandLineToArgvW and the C runtime read it back unchanged:
// backslashes are literal except before a double quote, where they are escaped together with it.
std::wstring quoteArgument(const std::wstring &arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    backslashes = 0;
    out += c;
  }
  // Backslashes before the closing quote are doubled so that they do not escape it.
  out.append(backslashes * 2, L'\\');
  out += L'"';
  return out;
}

// Handles of the processes we started and have not yet released. A kill only touches a handle that
// is still ours, so a kill racing with the end of the wait can never reach a recycled handle.
std::mutex processesMu;
std::set<HANDLE> processes;
// The job of each browser started with a pipe: killing it ends everything the browser started, and
// the system kills them all when the job's last handle closes, which is at our own end at the latest.
std::map<HANDLE, HANDLE> jobs;

// --- files ---------------------------------------------------------------------------------------

// Writes data to a fresh file in the folder of `path` and flushes it to disk. The name is random, so
// two writers in the same folder never meet.
Error writeTemp(const std::string &path, const std::vector<std::string_view> &pieces, std::wstring &temp) {
  const std::string folder = parentDir(path);
  HANDLE file = INVALID_HANDLE_VALUE;
  std::wstring name;
  for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
    unsigned char bytes[8];
    if (!randomBytes(bytes, sizeof bytes)) return Error::internal("no random source");
    std::string suffix;
    for (const unsigned char b : bytes) {
      suffix += "0123456789abcdef"[b >> 4];
      suffix += "0123456789abcdef"[b & 15];
    }
    name = wide(join(folder, ".riddlehall-" + suffix + ".tmp"));
    file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return writeError(GetLastError(), folder);
  }
  if (file == INVALID_HANDLE_VALUE) return writeError(GetLastError(), folder);
  for (const std::string_view data : pieces) {
    size_t done = 0;
    while (done < data.size()) {
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 30));
      DWORD written = 0;
      if (!WriteFile(file, data.data() + done, chunk, &written, nullptr) || written == 0) {
        const DWORD err = GetLastError();
        CloseHandle(file);
        DeleteFileW(name.c_str());
        return writeError(err, folder);
      }
      done += written;
    }
  }
  if (!FlushFileBuffers(file)) {
    const DWORD err = GetLastError();
    CloseHandle(file);
    DeleteFileW(name.c_str());
    return writeError(err, folder);
  }
  CloseHandle(file);
  temp = name;
  return Error();
}

// Gives the temporary file its final name with the given MoveFileExW flags, or removes it.
Error settle(const std::wstring &temp, const std::string &path, DWORD flags) {
  if (!MoveFileExW(temp.c_str(), wide(path).c_str(), flags)) {
    const DWORD err = GetLastError();
    DeleteFileW(temp.c_str());
    return writeError(err, parentDir(path));
  }
  return Error();
}

bool isFolder(const std::wstring &path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

void init() {
  // No "insert a disk" or "program stopped" boxes: a program without a console reports nothing.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

// The Windows heap needs neither: it shares its pools between threads and gives back what it can.
void limitMemoryPools() {}
void releaseFreeMemory() {}
void forgetPages(const void *, size_t) {}

void showMessage(const std::string &title, const std::string &text) {
  MessageBoxW(nullptr, wide(text).c_str(), wide(title).c_str(),
              MB_OK | MB_ICONERROR | MB_RTLREADING | MB_RIGHT | MB_SETFOREGROUND);
}

bool randomBytes(unsigned char *buf, size_t n) {
  while (n > 0) {
    const ULONG chunk = static_cast<ULONG>(std::min<size_t>(n, 1u << 20));
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, buf, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) return false;
    buf += chunk;
    n -= chunk;
  }
  return true;
}

std::string env(const char *name) {
  const std::wstring key = wide(name);
  std::wstring value(256, L'\0');
  for (;;) {
    const DWORD n = GetEnvironmentVariableW(key.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) return "";
    if (n < value.size()) {
      value.resize(n);
      return narrow(value);
    }
    value.resize(n); // n is the size needed, terminating zero included
  }
}

std::string tempDir() {
  wchar_t buffer[MAX_PATH + 2];
  const DWORD n = GetTempPathW(MAX_PATH + 2, buffer);
  std::string dir = n > 0 && n <= MAX_PATH + 1 ? narrow(buffer, n) : "";
  while (dir.size() > 3 && isSeparator(dir.back())) dir.pop_back();
  return dir.empty() ? "C:\\Windows\\Temp" : dir;
}

std::string homeDir() {
  const std::string profile = env("USERPROFILE");
  if (!profile.empty()) return profile;
  const std::string drive = env("HOMEDRIVE"), path = env("HOMEPATH");
  return drive.empty() || path.empty() ? "" : drive + path;
}

std::string configDir() { return env("AppData"); }

std::string localDataDir() { return env("LocalAppData"); }

std::string documentsDir() {
  const ShellProcedures &shell = shellProcedures();
  if (!shell.getKnownFolderPath) return "";
  PWSTR path = nullptr;
  const HRESULT result = shell.getKnownFolderPath(kDocumentsFolder, 0, nullptr, &path);
  std::string documents;
  if (SUCCEEDED(result) && path) documents = narrow(path, wcslen(path));
  // The buffer is the shell's to release, also when the call failed.
  if (path && shell.freeTaskMemory) shell.freeTaskMemory(path);
  return documents;
}

std::string join(const std::string &a, const std::string &b) {
  if (a.empty()) return b;
  return isSeparator(a.back()) ? a + b : a + "\\" + b;
}

char separator() { return '\\'; }

size_t nameLength(std::string_view name) {
  size_t units = 0;
  for (const char c : name) {
    const unsigned char b = static_cast<unsigned char>(c);
    if ((b & 0xC0) != 0x80) units += b >= 0xF0 ? 2 : 1; // four-byte sequences take a surrogate pair
  }
  return units;
}

std::string parentDir(const std::string &path) {
  const size_t at = path.find_last_of("\\/");
  if (at == std::string::npos) return ".";
  if (at == 0) return path.substr(0, 1);
  if (at == 2 && path[1] == ':') return path.substr(0, 3); // the root of a drive keeps its separator
  return path.substr(0, at);
}

std::string browserPath() {
  for (const char *folder : {"ProgramFiles(x86)", "ProgramFiles", "LocalAppData"}) {
    const std::string base = env(folder);
    if (base.empty()) continue;
    const std::string candidate = join(join(join(join(base, "Microsoft"), "Edge"), "Application"), "msedge.exe");
    if (pathState(candidate) == 1) return candidate;
  }
  return "";
}

std::vector<std::string> browserExtraArgs() { return {}; }

void openPath(const std::string &target) {
  // rundll32 from the system folder by its full path, never one found in the current folder.
  wchar_t system[MAX_PATH];
  const UINT n = GetSystemDirectoryW(system, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  const std::string rundll32 = join(narrow(system, n), "rundll32.exe");
  (void)startProcess(rundll32, {"url.dll,FileProtocolHandler", target}, true, true, nullptr);
}

Error startProcess(const std::string &exe, const std::vector<std::string> &args, bool hidden, bool detached,
                   Process *out) {
  const std::wstring program = wide(exe);
  std::wstring commandLine = quoteArgument(program);
  for (const std::string &arg : args) commandLine += L" " + quoteArgument(wide(arg));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  DWORD flags = 0;
  if (hidden) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    flags |= CREATE_NO_WINDOW; // a console program gets no console window either
  }
  PROCESS_INFORMATION info{};
  // A full path is started as it is; a bare name is left to the system's search.
  const bool hasFolder = exe.find_first_of("\\/") != std::string::npos;
  if (!CreateProcessW(hasFolder ? program.c_str() : nullptr, commandLine.data(), nullptr, nullptr, FALSE, flags,
                      nullptr, nullptr, &startup, &info))
    return lastError();
  CloseHandle(info.hThread);
  if (detached || !out) {
    CloseHandle(info.hProcess);
    return Error();
  }
  {
    std::lock_guard lock(processesMu);
    processes.insert(info.hProcess);
  }
  out->id = reinterpret_cast<intptr_t>(info.hProcess);
  return Error();
}

void waitProcess(Process p) {
  HANDLE process = reinterpret_cast<HANDLE>(static_cast<intptr_t>(p.id));
  {
    std::lock_guard lock(processesMu);
    if (!processes.count(process)) return;
  }
  WaitForSingleObject(process, INFINITE);
  std::lock_guard lock(processesMu);
  if (processes.erase(process)) CloseHandle(process);
  if (const auto job = jobs.find(process); job != jobs.end()) {
    CloseHandle(job->second); // what the browser left running ends with it
    jobs.erase(job);
  }
}

void killProcess(Process p) {
  HANDLE process = reinterpret_cast<HANDLE>(static_cast<intptr_t>(p.id));
  std::lock_guard lock(processesMu);
  if (!processes.count(process)) return;
  if (const auto job = jobs.find(process); job != jobs.end()) TerminateJobObject(job->second, 1);
  TerminateProcess(process, 1);
}

Error startWithPipe(const std::string &exe, const std::vector<std::string> &args, Process *out, Channel *channel) {
  // Two anonymous pipes; only the browser's ends are inheritable, and only they are handed over.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE browserReads = nullptr, weWrite = nullptr, weRead = nullptr, browserWrites = nullptr;
  if (!CreatePipe(&browserReads, &weWrite, &inherit, 0)) return lastError();
  if (!CreatePipe(&weRead, &browserWrites, &inherit, 0)) {
    const DWORD err = GetLastError();
    CloseHandle(browserReads);
    CloseHandle(weWrite);
    return Error::internal(systemError(err));
  }
  SetHandleInformation(weWrite, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(weRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  const auto closeAll = [&] {
    for (HANDLE h : {browserReads, weWrite, weRead, browserWrites, job})
      if (h) CloseHandle(h);
  };
  if (!job) {
    const DWORD err = GetLastError();
    closeAll();
    return Error::internal(systemError(err));
  }
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);

  const std::wstring program = wide(exe);
  std::wstring commandLine = quoteArgument(program);
  for (const std::string &arg : args) commandLine += L" " + quoteArgument(wide(arg));
  commandLine += L" --remote-debugging-pipe --remote-debugging-io-pipes=" +
                 std::to_wstring(reinterpret_cast<uintptr_t>(browserReads)) + L"," +
                 std::to_wstring(reinterpret_cast<uintptr_t>(browserWrites));

  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> listBytes(size);
  auto *list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listBytes.data());
  HANDLE handed[2] = {browserReads, browserWrites};
  if (!InitializeProcThreadAttributeList(list, 1, 0, &size) ||
      !UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handed, sizeof handed, nullptr, nullptr)) {
    const DWORD err = GetLastError();
    closeAll();
    return Error::internal(systemError(err));
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW;
  startup.StartupInfo.wShowWindow = SW_HIDE;
  startup.lpAttributeList = list;
  PROCESS_INFORMATION info{};
  // Suspended until it is in the job, so nothing it starts can escape it.
  const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                      nullptr, &startup.StartupInfo, &info);
  const DWORD startError = GetLastError();
  DeleteProcThreadAttributeList(list);
  CloseHandle(browserReads);
  CloseHandle(browserWrites);
  browserReads = browserWrites = nullptr;
  if (!started) {
    closeAll();
    return Error::internal(systemError(startError));
  }
  if (!AssignProcessToJobObject(job, info.hProcess)) {
    const DWORD err = GetLastError();
    TerminateProcess(info.hProcess, 1);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    closeAll();
    return Error::internal(systemError(err));
  }
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);
  {
    std::lock_guard lock(processesMu);
    processes.insert(info.hProcess);
    jobs[info.hProcess] = job;
  }
  out->id = reinterpret_cast<intptr_t>(info.hProcess);
  channel->toChild = reinterpret_cast<intptr_t>(weWrite);
  channel->fromChild = reinterpret_cast<intptr_t>(weRead);
  return Error();
}

size_t readChannel(int64_t end, char *buf, size_t n) {
  DWORD got = 0;
  const DWORD want = static_cast<DWORD>(std::min<size_t>(n, 1u << 30));
  if (!ReadFile(reinterpret_cast<HANDLE>(static_cast<intptr_t>(end)), buf, want, &got, nullptr)) return 0;
  return got;
}

bool writeChannel(int64_t end, const char *data, size_t n) {
  while (n > 0) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(n, 1u << 30));
    if (!WriteFile(reinterpret_cast<HANDLE>(static_cast<intptr_t>(end)), data, chunk, &written, nullptr) ||
        written == 0)
      return false;
    data += written;
    n -= written;
  }
  return true;
}

void closeChannel(int64_t end) {
  if (end != -1 && end != 0) CloseHandle(reinterpret_cast<HANDLE>(static_cast<intptr_t>(end)));
}

void configureListener(uintptr_t socket) {
  // The port is ours alone: no other socket may bind it while we listen, whatever its own options.
  // SO_REUSEADDR stays off, since on Windows it would let another process take the port over.
  const BOOL yes = TRUE;
  setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char *>(&yes),
             sizeof yes);
}

LocalTime localNow() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute};
}

Error createExclusive(const std::string &path, const std::string &data, int) {
  std::wstring temp;
  if (Error e = writeTemp(path, std::vector<std::string_view>{data}, temp)) return e;
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken: nothing is overwritten.
  return settle(temp, path, MOVEFILE_WRITE_THROUGH);
}

Error replaceFile(const std::string &path, const std::string &data, int mode) {
  return replaceFile(path, std::vector<std::string_view>{data}, mode);
}

Error replaceFile(const std::string &path, const std::vector<std::string_view> &pieces, int) {
  std::wstring temp;
  if (Error e = writeTemp(path, pieces, temp)) return e;
  return settle(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

Error makeDirs(const std::string &path) {
  if (path.empty()) return writeError(ERROR_PATH_NOT_FOUND, path);
  std::string full = path;
  while (full.size() > 1 && isSeparator(full.back())) full.pop_back();
  // Every prefix that ends before a separator, then the whole path. Prefixes that cannot be made
  // ("C:", a server or share name) fail harmlessly; what counts is that the folder exists at the end.
  DWORD failure = 0;
  for (size_t at = 0; at <= full.size(); ++at) {
    if (at < full.size() && !isSeparator(full[at])) continue;
    const std::string prefix = full.substr(0, at);
    if (prefix.empty() || (prefix.size() == 2 && prefix[1] == ':') || isSeparator(prefix.back())) continue;
    const std::wstring w = wide(prefix);
    if (!CreateDirectoryW(w.c_str(), nullptr)) {
      const DWORD err = GetLastError();
      if (err != ERROR_ALREADY_EXISTS && !isFolder(w)) failure = err;
    }
  }
  if (isFolder(wide(full))) return Error();
  if (failure == 0) failure = pathState(full) == 1 ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND;
  return writeError(failure, parentDir(full));
}

Error probeWrite(const std::string &folder) {
  if (!isFolder(wide(folder))) return Error();
  std::wstring temp;
  if (Error e = writeTemp(join(folder, "probe"), {}, temp)) return e;
  DeleteFileW(temp.c_str());
  return Error();
}

int pathState(const std::string &path) {
  if (GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES) return 1;
  const DWORD err = GetLastError();
  return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? 0 : -1;
}

int64_t fileSize(const std::string &path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data)) return -1;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
  return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void removeFile(const std::string &path) { DeleteFileW(wide(path).c_str()); }

bool readFile(const std::string &path, std::string &data) {
  HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  data.clear();
  char buf[65536];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(file, buf, sizeof buf, &got, nullptr)) && got > 0) data.append(buf, got);
  CloseHandle(file);
  return ok;
}

Error moveNoReplace(const std::string &from, const std::string &to) {
  if (!MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_WRITE_THROUGH))
    return writeError(GetLastError(), parentDir(to));
  return Error();
}

} // namespace platform
