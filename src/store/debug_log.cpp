#include "store/debug_log.h"

#include <cstdio>
#include <filesystem>

#include "core/clock.h"
#include "core/device_root.h"

void WriteBugLog(const char* text) {
  std::filesystem::path path;
  if (!device_root::MapPath(u"bugfile.txt", &path)) return;
  std::FILE* file = std::fopen(path.c_str(), "a+");
  if (!file) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  std::fprintf(file, "%d/%d/%d %d:%d:%d %s\n", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
               text ? text : "");
  std::fflush(file);
  std::fclose(file);
}
