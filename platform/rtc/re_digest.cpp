// The stack's digest helper, replaced: libre computes the digest
// authentication's hashes with md5_printf, which formats its text (for the
// first hash "user:realm:password") into a buffer that it frees without
// wiping, once for every request it authenticates. libre calls it through
// its procedure linkage table, so this definition in the program is the one
// it uses. Same result; the text is formatted into a buffer of its exact
// size (never outgrown) and wiped before it is freed.

#include <stdarg.h>
#include <string.h>

#include <cstdlib>
#include <cstring>

#include "rtc/re_include.h"

namespace {

int CountBytes(const char*, std::size_t size, void* arg) {
  *static_cast<std::size_t*>(arg) += size;
  return 0;
}

struct Filling {
  char* at;
  std::size_t left;
};

int CopyBytes(const char* p, std::size_t size, void* arg) {
  auto* filling = static_cast<Filling*>(arg);
  if (size > filling->left) return EOVERFLOW;
  std::memcpy(filling->at, p, size);
  filling->at += size;
  filling->left -= size;
  return 0;
}

}  // namespace

extern "C" int md5_printf(uint8_t* digest, const char* fmt, ...) {
  va_list ap;
  va_list again;
  va_start(ap, fmt);
  va_copy(again, ap);
  std::size_t length = 0;
  int err = re_vhprintf(fmt, ap, &CountBytes, &length);
  va_end(ap);
  char* text = err ? nullptr : static_cast<char*>(std::malloc(length ? length : 1));
  if (!err && !text) err = ENOMEM;
  if (!err) {
    Filling filling{text, length};
    err = re_vhprintf(fmt, again, &CopyBytes, &filling);
    if (!err && filling.left != 0) err = EINVAL;
  }
  va_end(again);
  if (!err) md5(reinterpret_cast<const uint8_t*>(text), length, digest);
  if (text) {
    explicit_bzero(text, length);
    std::free(text);
  }
  return err;
}
