/*
 * Runs libre's event loop on a thread of its own and passes functions to it through a libre
 * message queue. Acquire starts the thread and waits until Run reports success or failure. Post
 * pushes a heap-allocated function, which OnQueue runs and frees on the loop's thread; Call adds a
 * wait for its end. One mutex guards the queue pointer and the state flags that Run and Post
 * share.
 */
#include "rtc/re_loop.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <SDL.h>

#include "core/guarded.h"
#include "rtc/re_include.h"

namespace rtc {

struct ReLoop::Impl {
  std::thread thread;
  std::thread::id threadId;
  std::mutex mutex;
  std::condition_variable cv;
  bool ready = false;
  bool failed = false;
  bool stopped = false;
  struct mqueue* queue = nullptr;

  static void OnQueue(int, void* data, void*) {
    std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(data));
    if (*work) (*work)();
  }

  void Run() {
    int err = libre_init();
    if (!err) err = mqueue_alloc(&queue, &Impl::OnQueue, this);
    {
      std::lock_guard<std::mutex> lock(mutex);
      threadId = std::this_thread::get_id();
      ready = true;
      failed = err != 0;
      stopped = failed;
    }
    cv.notify_all();
    if (!err) re_main(nullptr);
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Set under the mutex before the queue is freed, so a Post either pushes to a live queue or
      // returns false.
      stopped = true;
    }
    queue = static_cast<struct mqueue*>(mem_deref(queue));
    libre_close();
    // The call's audio used SDL from this thread: free what SDL keeps per thread.
    SDL_TLSCleanup();
  }
};

namespace {
// Held while a loop starts, so that two callers never start two.
Guarded<std::weak_ptr<ReLoop>> g_loop;
}  // namespace

std::shared_ptr<ReLoop> ReLoop::Acquire() {
  auto current = g_loop.Lock();
  if (auto loop = current->lock()) return loop;
  std::shared_ptr<ReLoop> loop(new ReLoop());
  loop->m_impl = std::make_unique<Impl>();
  Impl* impl = loop->m_impl.get();
  impl->thread = std::thread([impl] { impl->Run(); });
  std::unique_lock<std::mutex> wait(impl->mutex);
  impl->cv.wait(wait, [impl] { return impl->ready; });
  if (impl->failed) {
    // Run takes this mutex again on its way out, so it must be released before the join.
    wait.unlock();
    impl->thread.join();
    return nullptr;
  }
  wait.unlock();
  *current = loop;
  return loop;
}

ReLoop::~ReLoop() {
  if (!m_impl) return;
  if (m_impl->thread.joinable()) {
    // The cancel is posted so that it runs on the loop's thread, behind the work already queued.
    Post([] { re_cancel(); });
    m_impl->thread.join();
  }
}

bool ReLoop::Post(std::function<void()> work) {
  std::lock_guard<std::mutex> lock(m_impl->mutex);
  if (m_impl->stopped || !m_impl->queue) return false;
  auto* item = new std::function<void()>(std::move(work));
  if (mqueue_push(m_impl->queue, 0, item) != 0) {
    delete item;
    return false;
  }
  return true;
}

bool ReLoop::Call(const std::function<void()>& work) {
  // Waiting here would never end, since this thread is the one that has to run the work.
  if (OnLoopThread()) {
    work();
    return true;
  }
  std::mutex doneMutex;
  std::condition_variable doneCv;
  bool done = false;
  const bool posted = Post([&] {
    work();
    // Notifying under the lock keeps the waiter from returning, and so destroying these locals,
    // before notify_all is done.
    std::lock_guard<std::mutex> lock(doneMutex);
    done = true;
    doneCv.notify_all();
  });
  if (!posted) return false;
  std::unique_lock<std::mutex> lock(doneMutex);
  doneCv.wait(lock, [&] { return done; });
  return true;
}

bool ReLoop::OnLoopThread() const { return std::this_thread::get_id() == m_impl->threadId; }

}  // namespace rtc
