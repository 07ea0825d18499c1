// A stand-in for msedge.exe in the Windows smoke test. It records the arguments it was started with,
// read back the way the real browser reads them (CommandLineToArgvW), one per line in calls.log
// beside itself, each call closed by a line "--". Asked to print a PDF, it writes a small PDF-like
// file of 1200 bytes at the given path, as the headless browser would.
#include <windows.h>

#include <shellapi.h>

#include <string>

namespace {

std::string utf8(const wchar_t *text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return "";
  std::string out(static_cast<size_t>(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

void writeAll(HANDLE file, const std::string &data) {
  DWORD written = 0;
  WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
}

} // namespace

int main() {
  int argc = 0;
  wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return 2;

  std::string record;
  for (int i = 1; i < argc; ++i) record += utf8(argv[i]) + "\n";
  record += "--\n";

  wchar_t self[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring log(self, n);
  log = log.substr(0, log.find_last_of(L'\\') + 1) + L"calls.log";
  HANDLE file = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  writeAll(file, record);
  CloseHandle(file);

  const std::wstring printFlag = L"--print-to-pdf=";
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg.rfind(printFlag, 0) != 0) continue;
    HANDLE pdf = CreateFileW(arg.substr(printFlag.size()).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (pdf == INVALID_HANDLE_VALUE) return 4;
    writeAll(pdf, "%PDF-1.4\n" + std::string(1200 - 9 - 6, '%') + "%%EOF\n");
    CloseHandle(pdf);
  }
  LocalFree(argv);
  return 0;
}
