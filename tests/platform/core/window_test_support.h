/*
 * Gives tests a window handler that logs each message before anything else acts on it, lets an
 * optional hook answer it, and otherwise passes it to the class procedure. MakeWindow ties such a
 * handler to a new window, and the test then reads the log back by message id.
 */
#pragma once

// Test windows that record what they receive.

#include <functional>
#include <string>
#include <vector>

#include "core/message.h"
#include "core/platform_reset.h"
#include "core/window.h"

namespace test {

struct Received {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

class Recorder : public core::WindowHandler {
 public:
  // Called first; return true to mark handled with *result.
  std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> on;
  std::vector<Received> log;

  LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
    log.push_back({hwnd, msg, wParam, lParam});
    LRESULT result = 0;
    // The message is already logged here, so one that the hook swallows still counts. A hook that
    // returns true without writing the result answers 0.
    if (on && on(hwnd, msg, wParam, lParam, &result)) return result;
    return core::CallClassProc(hwnd, msg, wParam, lParam);
  }

  std::vector<UINT> Messages(std::initializer_list<UINT> only = {}) const {
    std::vector<UINT> out;
    for (auto& r : log) {
      if (only.size() == 0 || std::find(only.begin(), only.end(), r.msg) != only.end()) {
        out.push_back(r.msg);
      }
    }
    return out;
  }
  int Count(UINT msg) const {
    int n = 0;
    for (auto& r : log) n += r.msg == msg;
    return n;
  }
};

inline HWND MakeWindow(Recorder* rec, DWORD style, RECT rect, HWND parent = nullptr, int id = 0) {
  return core::CreateWindowWithHandler(rec, 0, nullptr, u"", style, rect, parent, id, nullptr);
}

}  // namespace test
