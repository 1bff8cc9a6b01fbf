#include "ui/popup_answer.h"

#include <atomic>

namespace {

std::atomic<PopupBoxId> g_lastBoxId{0};

}  // namespace

PopupBoxId NewPopupBoxId() {
  PopupBoxId id = 0;
  // 0 means "no box"; skip it when the counter comes round.
  while (id == 0) id = g_lastBoxId.fetch_add(1) + 1;
  return id;
}
