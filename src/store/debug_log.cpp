#include "store/debug_log.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/clock.h"
#include "core/device_root.h"

void WriteBugLog(const char* text) {
  std::filesystem::path path;
  if (!device_root::MapPath(u"bugfile.txt", &path)) return;
  // Lines come from the gateway's and the network's troubles too, so a
  // peer could make the log grow without end: a full log becomes the one
  // older copy (the copy before it goes) and a new log is begun.
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (!error && size >= kBugLogMaxBytes) {
    std::filesystem::path older;
    if (device_root::MapPath(u"bugfile.old.txt", &older)) std::filesystem::rename(path, older, error);
  }
  std::FILE* file = std::fopen(path.c_str(), "a+");
  if (!file) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  std::fprintf(file, "%d/%d/%d %d:%d:%d %s\n", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
               text ? text : "");
  std::fflush(file);
  std::fclose(file);
}
