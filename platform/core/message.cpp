#include "core/message.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "core/clock.h"
#include "core/event_source.h"
#include "core/post_latest.h"
#include "core/sync.h"
#include "core/thread_state.h"
#include "core/window.h"
#include "core/window_impl.h"

using core::detail::QueuedMessage;
using core::detail::SentMessage;
using core::detail::ThreadState;

namespace {

// USER's minimum timer period: a 0 ms timer must not starve the loop.
constexpr UINT kMinTimerMs = 10;

// A loop takes at most this many posted messages in a row; then it serves
// input, paints and due timers before it takes more, so a steady stream of
// posted messages never starves the keys or the screen.
constexpr int kPostedSlice = 32;

std::atomic<core::PreTranslateHook> g_pre_translate{nullptr};

std::shared_ptr<ThreadState> OwnerThread(HWND hwnd) {
  auto w = core::detail::Lookup(hwnd);
  if (!w) return nullptr;
  return core::detail::Find(w->thread_id);
}

bool Enqueue(const std::shared_ptr<ThreadState>& t, const QueuedMessage& q) {
  {
    std::lock_guard lock(t->mutex);
    if (t->exiting) return false;
    // A message posted once that already waits (or a latest value that
    // updated the waiting one): the thread has nothing new to wake for.
    if (!t->posted.Push(q)) return true;
  }
  t->Wake();
  return true;
}

// Dispatches a message sent from another thread.
void HandleSent(ThreadState& self, SentMessage& sent) {
  LRESULT result = 0;
  auto w = core::detail::Lookup(sent.hwnd);
  if (w && w->thread_id == self.id) {
    ++self.in_send;
    result = core::detail::CallProc(w, sent.message, sent.wParam, sent.lParam);
    --self.in_send;
  }
  if (!sent.notify_only) core::detail::CompleteSent(sent, result);
}

// Handles every message other threads have sent to this one. Returns true if
// it handled any.
bool ProcessIncoming(ThreadState& self) {
  bool any = false;
  for (;;) {
    std::shared_ptr<SentMessage> sent;
    {
      std::lock_guard lock(self.mutex);
      if (self.incoming.empty()) return any;
      sent = self.incoming.front();
      self.incoming.pop_front();
    }
    HandleSent(self, *sent);
    any = true;
  }
}

bool InRange(UINT msg, UINT min, UINT max) {
  if (min == 0 && max == 0) return true;
  return msg >= min && msg <= max;
}

// The windows a filter accepts: the window and its descendants.
std::unordered_set<HWND> FilterSet(HWND filter) {
  std::unordered_set<HWND> set;
  if (!filter) return set;
  std::vector<HWND> stack{filter};
  while (!stack.empty()) {
    HWND h = stack.back();
    stack.pop_back();
    set.insert(h);
    HWND c = GetWindow(h, GW_CHILD);
    while (c) {
      stack.push_back(c);
      c = GetWindow(c, GW_HWNDNEXT);
    }
  }
  return set;
}

// The target of queued keyboard input: the focus window if this thread owns
// it, else this thread's active window; nullptr drops the message. A window
// whose top-level window is hidden or disabled never gets a key.
HWND InputTarget(DWORD thread_id) {
  HWND focus = GetFocus();
  if (focus && GetWindowThreadProcessId(focus, nullptr) == thread_id && core::detail::CanTakeKeys(focus)) return focus;
  HWND active = GetActiveWindow();
  if (active && GetWindowThreadProcessId(active, nullptr) == thread_id && core::detail::CanTakeKeys(active))
    return active;
  return nullptr;
}

// Finds the next message for GetMessage/PeekMessage without waiting.
// Order: sent (handled here), posted, WM_QUIT, WM_PAINT, WM_TIMER.
bool TakeTimer(ThreadState& self, MSG* out, HWND filter, const std::unordered_set<HWND>& accepted, std::uint64_t now,
               bool remove) {
  for (;;) {
    core::detail::Timer due{};
    bool found = false;
    {
      std::lock_guard lock(self.mutex);
      auto best = self.timers.end();
      for (auto it = self.timers.begin(); it != self.timers.end(); ++it) {
        if (it->second.due > now) continue;
        if (filter && !accepted.count(it->second.hwnd)) continue;
        if (best == self.timers.end() || it->second.due < best->second.due) best = it;
      }
      if (best != self.timers.end()) {
        due = best->second;
        found = true;
        // One WM_TIMER however late: the next one is a period from now.
        if (remove) best->second.due = now + std::max(best->second.interval, kMinTimerMs);
      }
    }
    if (!found) return false;
    if (due.hwnd && !IsWindow(due.hwnd)) {
      std::lock_guard lock(self.mutex);
      self.timers.erase({due.hwnd, due.id});
      continue;
    }
    *out = MSG{due.hwnd, WM_TIMER, due.id, reinterpret_cast<LPARAM>(due.proc), static_cast<DWORD>(now), {}};
    return true;
  }
}

void RunIdleHandlers();

// Between two slices of posted messages: the input that is queued, the
// paints and the due timers, and then the frame. Returns true with a
// message to dispatch; false once the turn is served.
bool ServeTurn(ThreadState& self, MSG* out, HWND input_target, std::uint64_t now) {
  if (!self.serving) {
    self.serving = true;
    core::EventSource* source;
    {
      std::lock_guard lock(self.mutex);
      source = self.source;
    }
    if (source) source->PollInput();
    input_target = InputTarget(self.id);
  }
  if (input_target) {
    std::lock_guard lock(self.mutex);
    if (self.posted.HasInput()) {
      *out = self.posted.TakeInput().msg;
      out->hwnd = input_target;
      return true;
    }
  }
  if (HWND paint = core::detail::FindWindowToPaint(self.id, nullptr)) {
    *out = MSG{paint, WM_PAINT, 0, 0, static_cast<DWORD>(now), {}};
    return true;
  }
  if (self.turn_timers && TakeTimer(self, out, nullptr, {}, now, true)) return true;
  self.turn_timers = false;
  self.serving = false;
  self.slice_taken = 0;
  core::EventSource* source;
  {
    std::lock_guard lock(self.mutex);
    source = self.source;
  }
  RunIdleHandlers();
  if (source) source->OnFrame();
  return false;
}

bool TakeMessage(ThreadState& self, MSG* out, HWND filter, UINT min, UINT max, bool remove,
                 bool* handled_sent = nullptr) {
  if (ProcessIncoming(self) && handled_sent) *handled_sent = true;
  std::unordered_set<HWND> accepted = FilterSet(filter);
  HWND input_target = InputTarget(self.id);
  std::uint64_t now = core::NowMs();

  // A plain loop (no filter, taking what it finds) that has taken a slice
  // of posted messages serves a turn first.
  const bool plain = remove && !filter && min == 0 && max == 0;
  if (plain && (self.serving || self.slice_taken >= kPostedSlice)) {
    if (!self.serving) self.turn_timers = true;
    if (ServeTurn(self, out, input_target, now)) return true;
    input_target = InputTarget(self.id);
  }

  // Posted messages, FIFO. Messages for windows destroyed since are dropped.
  // A take without a filter looks only at the fronts of the queue; a
  // filtered one as far as its first match.
  const bool filtered = filter || min != 0 || max != 0;
  for (;;) {
    bool found = false;
    QueuedMessage q;
    {
      std::lock_guard lock(self.mutex);
      core::detail::PostedQueue::Position at;
      if (filtered) {
        found = self.posted.Find(
            [&](const QueuedMessage& m) {
              HWND target = m.to_focus ? input_target : m.msg.hwnd;
              if (m.to_focus && !target) return false;  // resolved (and dropped) below
              if (filter && !accepted.count(target)) return false;
              return InRange(m.msg.message, min, max);
            },
            &at);
      } else {
        found = self.posted.Front(input_target != nullptr, &at);
        if (found && self.quit && self.posted.OrderAt(at) >= self.quit_order) break;  // the quit's turn
      }
      if (found) {
        q = remove ? self.posted.Take(at) : self.posted.At(at);
        if (q.to_focus) q.msg.hwnd = input_target;
      } else if (!input_target) {
        // Input with nobody to receive it goes away.
        self.posted.DropInput();
      }
    }
    if (!found) break;
    if (plain && !q.to_focus) ++self.slice_taken;
    if (q.msg.hwnd && !IsWindow(q.msg.hwnd)) {
      if (!remove) {
        // Drop the stale message so a peek does not see it for ever.
        std::lock_guard lock(self.mutex);
        core::detail::PostedQueue::Position at;
        if (self.posted.Find(
                [&](const QueuedMessage& m) {
                  return !m.to_focus && m.msg.hwnd == q.msg.hwnd && m.msg.message == q.msg.message &&
                         m.msg.wParam == q.msg.wParam && m.msg.lParam == q.msg.lParam;
                },
                &at)) {
          self.posted.Take(at);
        }
      }
      continue;
    }
    *out = q.msg;
    return true;
  }

  {
    std::lock_guard lock(self.mutex);
    if (self.quit) {
      *out = MSG{};
      out->message = WM_QUIT;
      out->wParam = static_cast<WPARAM>(self.quit_code);
      out->time = static_cast<DWORD>(now);
      if (remove) self.quit = false;
      return true;
    }
  }

  if (InRange(WM_PAINT, min, max)) {
    if (HWND paint = core::detail::FindWindowToPaint(self.id, filter)) {
      *out = MSG{paint, WM_PAINT, 0, 0, static_cast<DWORD>(now), {}};
      return true;
    }
  }

  if (InRange(WM_TIMER, min, max) && TakeTimer(self, out, filter, accepted, now, remove)) return true;
  return false;
}

std::uint64_t NextTimerDue(ThreadState& self) {
  std::lock_guard lock(self.mutex);
  std::uint64_t next = core::kNoDeadline;
  for (auto& [key, t] : self.timers) next = std::min(next, t.due);
  return next;
}

std::mutex& IdleHandlersMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<core::IdleHandler>& IdleHandlers() {
  static std::vector<core::IdleHandler> handlers;
  return handlers;
}

void RunIdleHandlers() {
  std::vector<core::IdleHandler> handlers;
  {
    std::lock_guard lock(IdleHandlersMutex());
    handlers = IdleHandlers();
  }
  for (auto handler : handlers) handler();
}

void IdleAndWait(ThreadState& self) {
  core::EventSource* source;
  {
    std::lock_guard lock(self.mutex);
    source = self.source;
  }
  self.slice_taken = 0;
  RunIdleHandlers();
  if (source) source->OnIdle();
  // OnIdle may have injected input or changed state: look again first.
  {
    std::lock_guard lock(self.mutex);
    if (!self.posted.Empty() || !self.incoming.empty() || self.quit) return;
  }
  self.WaitForMessage(NextTimerDue(self));
}

LRESULT SendAcross(const std::shared_ptr<ThreadState>& target, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                   std::uint64_t deadline, bool* timed_out) {
  auto self = core::detail::Current();
  auto sent = std::make_shared<SentMessage>();
  sent->hwnd = hwnd;
  sent->message = msg;
  sent->wParam = wParam;
  sent->lParam = lParam;
  sent->sender = self;
  {
    std::lock_guard lock(target->mutex);
    if (target->exiting) return 0;
    target->incoming.push_back(sent);
  }
  target->Wake();
  for (;;) {
    {
      std::lock_guard lock(self->mutex);
      if (sent->done) return sent->result;
    }
    // Keep serving messages sent to us, or two threads sending to each
    // other would wait for ever.
    if (ProcessIncoming(*self)) continue;
    if (deadline != core::kNoDeadline && core::NowMs() >= deadline) {
      if (timed_out) *timed_out = true;
      return 0;
    }
    self->WaitForMessage(deadline);
  }
}

// Queues a message for the thread that owns the window; `kind` carries how
// it waits (plain, once, latest).
BOOL PostToOwner(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, QueuedMessage kind) {
  auto t = OwnerThread(hwnd);
  if (!t) return FALSE;
  kind.msg = MSG{hwnd, msg, wParam, lParam, GetTickCount(), {}};
  return Enqueue(t, kind) ? TRUE : FALSE;
}

}  // namespace

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!hwnd) {
    // A null window posts to the calling thread, as a thread message.
    return PostThreadMessage(GetCurrentThreadId(), msg, wParam, lParam);
  }
  return PostToOwner(hwnd, msg, wParam, lParam, {});
}

BOOL PostThreadMessage(DWORD thread_id, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto t = core::detail::Find(thread_id);
  if (!t) return FALSE;
  QueuedMessage q;
  q.msg = MSG{nullptr, msg, wParam, lParam, GetTickCount(), {}};
  return Enqueue(t, q) ? TRUE : FALSE;
}

namespace core {

BOOL PostMessageOnce(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!hwnd) return FALSE;
  QueuedMessage kind;
  kind.once = true;
  return PostToOwner(hwnd, msg, wParam, lParam, kind);
}

BOOL PostMessageLatest(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!hwnd) return FALSE;
  QueuedMessage kind;
  kind.latest = true;
  return PostToOwner(hwnd, msg, wParam, lParam, kind);
}

std::size_t PostedMessageCount(DWORD thread_id) {
  auto t = detail::Find(thread_id);
  if (!t) return 0;
  std::lock_guard lock(t->mutex);
  return t->posted.Size();
}

}  // namespace core

void PostQuitMessage(int exit_code) {
  auto self = core::detail::Current();
  {
    std::lock_guard lock(self->mutex);
    self->quit = true;
    self->quit_code = exit_code;
    self->quit_order = self->posted.NextOrder();
  }
  self->Wake();
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = core::detail::Lookup(hwnd);
  if (!w) return 0;
  if (w->thread_id == GetCurrentThreadId()) return core::detail::CallProc(w, msg, wParam, lParam);
  auto target = core::detail::Find(w->thread_id);
  if (!target) return 0;
  return SendAcross(target, hwnd, msg, wParam, lParam, core::kNoDeadline, nullptr);
}

LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT, UINT timeout_ms,
                           DWORD_PTR* result) {
  auto w = core::detail::Lookup(hwnd);
  if (!w) return 0;
  LRESULT r;
  if (w->thread_id == GetCurrentThreadId()) {
    r = core::detail::CallProc(w, msg, wParam, lParam);
  } else {
    auto target = core::detail::Find(w->thread_id);
    if (!target) return 0;
    bool timed_out = false;
    r = SendAcross(target, hwnd, msg, wParam, lParam, core::DeadlineAfter(timeout_ms), &timed_out);
    if (timed_out) {
      SetLastError(ERROR_TIMEOUT);
      return 0;
    }
  }
  if (result) *result = static_cast<DWORD_PTR>(r);
  return 1;
}

BOOL SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = core::detail::Lookup(hwnd);
  if (!w) return FALSE;
  if (w->thread_id == GetCurrentThreadId()) {
    core::detail::CallProc(w, msg, wParam, lParam);
    return TRUE;
  }
  auto target = core::detail::Find(w->thread_id);
  if (!target) return FALSE;
  auto sent = std::make_shared<SentMessage>();
  sent->hwnd = hwnd;
  sent->message = msg;
  sent->wParam = wParam;
  sent->lParam = lParam;
  sent->notify_only = true;
  {
    std::lock_guard lock(target->mutex);
    if (target->exiting) return FALSE;
    target->incoming.push_back(sent);
  }
  target->Wake();
  return TRUE;
}

BOOL GetMessage(MSG* msg, HWND hwnd_filter, UINT min, UINT max) {
  auto self = core::detail::Current();
  MSG local;
  if (!msg) msg = &local;
  for (;;) {
    if (TakeMessage(*self, msg, hwnd_filter, min, max, true)) {
      self->message_time = msg->time;
      return msg->message == WM_QUIT ? FALSE : TRUE;
    }
    IdleAndWait(*self);
  }
}

BOOL PeekMessage(MSG* msg, HWND hwnd_filter, UINT min, UINT max, UINT remove) {
  auto self = core::detail::Current();
  MSG local;
  if (!msg) msg = &local;
  if (!TakeMessage(*self, msg, hwnd_filter, min, max, (remove & PM_REMOVE) != 0)) return FALSE;
  self->message_time = msg->time;
  return TRUE;
}

BOOL WaitMessage() {
  auto self = core::detail::Current();
  for (;;) {
    MSG msg;
    if (TakeMessage(*self, &msg, nullptr, 0, 0, false)) return TRUE;
    IdleAndWait(*self);
  }
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN) return FALSE;
  UINT vk = static_cast<UINT>(msg->wParam);
  char16_t ch = 0;
  if (vk >= '0' && vk <= '9')
    ch = static_cast<char16_t>(vk);
  else if (vk >= 'A' && vk <= 'Z')
    ch = static_cast<char16_t>(vk - 'A' + 'a');
  else if (vk == VK_SPACE)
    ch = u' ';
  else if (vk == VK_RETURN)
    ch = u'\r';
  else if (vk == VK_BACK)
    ch = u'\b';
  else if (vk == VK_TSTAR || vk == VK_MULTIPLY)
    ch = u'*';
  else if (vk == VK_TPOUND)
    ch = u'#';
  if (!ch) return FALSE;
  auto w = core::detail::Lookup(msg->hwnd);
  if (!w) return FALSE;
  auto t = core::detail::Find(w->thread_id);
  if (!t) return FALSE;
  QueuedMessage q;
  q.msg = MSG{msg->hwnd, WM_CHAR, ch, msg->lParam, msg->time, {}};
  {
    std::lock_guard lock(t->mutex);
    t->posted.PushFront(q);  // the character comes right after its key
  }
  t->Wake();
  return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    if (msg->hwnd && !IsWindow(msg->hwnd)) return 0;
    proc(msg->hwnd, WM_TIMER, static_cast<UINT_PTR>(msg->wParam), GetTickCount());
    return 0;
  }
  auto w = core::detail::Lookup(msg->hwnd);
  if (!w) return 0;
  if (w->thread_id != GetCurrentThreadId()) return 0;
  if (msg->message == WM_PAINT) {
    std::uint64_t serial = 0;
    core::detail::BeginPaintDispatch(msg->hwnd, &serial);
    LRESULT r = core::detail::CallProc(w, WM_PAINT, msg->wParam, msg->lParam);
    core::detail::EndPaintDispatch(msg->hwnd, serial);
    return r;
  }
  return core::detail::CallProc(w, msg->message, msg->wParam, msg->lParam);
}

BOOL InSendMessage() { return core::detail::Current()->in_send > 0 ? TRUE : FALSE; }

DWORD GetMessageTime() { return core::detail::Current()->message_time; }

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc) {
  std::shared_ptr<ThreadState> t;
  if (hwnd) {
    t = OwnerThread(hwnd);
    if (!t) return 0;
  } else {
    t = core::detail::Current();
  }
  std::uint64_t due = core::NowMs() + std::max(elapse_ms, kMinTimerMs);
  UINT_PTR result;
  {
    std::lock_guard lock(t->mutex);
    if (!hwnd && (id == 0 || !t->timers.count({nullptr, id}))) {
      // A new thread timer gets an id of its own.
      do {
        id = t->next_thread_timer_id++;
      } while (id == 0 || t->timers.count({nullptr, id}));
    }
    core::detail::Timer timer;
    timer.hwnd = hwnd;
    timer.id = id;
    timer.interval = elapse_ms;
    timer.proc = proc;
    timer.due = due;
    t->timers[{hwnd, id}] = timer;
    result = hwnd && id == 0 ? 1 : id;
  }
  t->Wake();
  return result;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::shared_ptr<ThreadState> t = hwnd ? OwnerThread(hwnd) : core::detail::Current();
  if (!t) return FALSE;
  std::lock_guard lock(t->mutex);
  return t->timers.erase({hwnd, id}) ? TRUE : FALSE;
}

namespace core {

void SetPreTranslateHook(PreTranslateHook hook) { g_pre_translate = hook; }

namespace {

void TranslateAndDispatch(MSG* msg) {
  if (auto hook = g_pre_translate.load(); hook && hook(msg)) return;
  TranslateMessage(msg);
  DispatchMessage(msg);
}

}  // namespace

bool PumpMessage(int* quit_code) {
  auto self = detail::Current();
  MSG msg;
  for (;;) {
    bool handled_sent = false;
    if (TakeMessage(*self, &msg, nullptr, 0, 0, true, &handled_sent)) break;
    // A sent message may have ended the caller's loop (EndDialog from
    // another thread): give the caller a turn to look.
    if (handled_sent) return true;
    IdleAndWait(*self);
  }
  self->message_time = msg.time;
  if (msg.message == WM_QUIT) {
    if (quit_code) *quit_code = static_cast<int>(msg.wParam);
    return false;
  }
  ++self->loop_depth;
  TranslateAndDispatch(&msg);
  --self->loop_depth;
  return true;
}

bool PumpPending() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    TranslateAndDispatch(&msg);
  }
  return true;
}

int MessageLoopDepth() { return detail::Current()->loop_depth; }

}  // namespace core

namespace core {

void AddIdleHandler(IdleHandler handler) {
  std::lock_guard lock(IdleHandlersMutex());
  auto& handlers = IdleHandlers();
  if (std::find(handlers.begin(), handlers.end(), handler) == handlers.end()) handlers.push_back(handler);
}

}  // namespace core
