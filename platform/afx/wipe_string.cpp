#include "afx/wipe_string.h"

#include <string.h>

void WipeString(CString& text) {
  const int length = text.GetLength();
  if (length > 0) {
    LPTSTR buffer = text.GetBuffer(length);
    // explicit_bzero: a store the compiler may not drop as dead.
    explicit_bzero(buffer, sizeof(buffer[0]) * static_cast<size_t>(length));
    text.ReleaseBuffer(0);
  }
  text.Empty();
}
