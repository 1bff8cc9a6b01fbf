#pragma once

// A scripted HTTP link for the transport's exchange and download loops:
// each request opened takes the next reply of the script (whether it opens,
// sends, its status, its body in the reads given), and what the client sent
// is recorded. Nothing touches a socket. Header-only, so the fuzz targets
// use it as the tests do.

#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/http_link.h"

namespace test_support {

struct ScriptedReply {
  bool opens = true;                // false: no session or connection
  bool sends = true;                // false: the request cannot be sent
  bool ok = true;                   // the status is "200"
  std::vector<std::string> chunks;  // the body, one string per read (split further when a read is smaller)
  bool failsAtEnd = false;          // the read after the last chunk fails instead of ending the body
};

struct SeenRequest {
  std::string host;
  WORD port = 0;
  std::string verb;
  std::string object;
  std::vector<std::string> headers;
  std::string body;
};

class ScriptedHttpLink final : public HttpLink {
 public:
  // Replies for the next requests, in order. A request past the script does
  // not open.
  void Script(std::vector<ScriptedReply> replies) {
    std::lock_guard lock(m_lock);
    for (auto& r : replies) m_replies.push_back(std::move(r));
  }
  std::vector<SeenRequest> Requests() const {
    std::lock_guard lock(m_lock);
    return m_seen;
  }
  std::size_t Opened() const { return m_opened.load(); }
  // Called before every read is answered (a test moves the clock there).
  void OnRead(std::function<void()> hook) {
    std::lock_guard lock(m_lock);
    m_onRead = std::move(hook);
  }
  void Clear() {
    std::lock_guard lock(m_lock);
    m_replies.clear();
    m_seen.clear();
  }

  std::unique_ptr<HttpRequest> Open(const CString& host, WORD port, LPCTSTR verb, const CString& object) override {
    std::lock_guard lock(m_lock);
    ++m_opened;
    if (m_replies.empty() || !m_replies.front().opens) {
      if (!m_replies.empty()) m_replies.pop_front();
      return nullptr;
    }
    SeenRequest seen;
    seen.host = host.ToUtf8();
    seen.port = port;
    seen.verb = CString(verb).ToUtf8();
    seen.object = object.ToUtf8();
    m_seen.push_back(seen);
    auto request = std::make_unique<Request>(this, m_seen.size() - 1, std::move(m_replies.front()));
    m_replies.pop_front();
    return request;
  }

 private:
  class Request final : public HttpRequest {
   public:
    Request(ScriptedHttpLink* link, std::size_t index, ScriptedReply reply)
        : m_link(link), m_index(index), m_reply(std::move(reply)) {
      for (auto& c : m_reply.chunks) m_chunks.push_back(std::move(c));
    }
    bool AddHeader(const CString& line) override {
      if (m_cancelled) return false;
      std::lock_guard lock(m_link->m_lock);
      m_link->m_seen[m_index].headers.push_back(line.ToUtf8());
      return true;
    }
    bool Send(const BYTE* body, DWORD length) override {
      if (m_cancelled || !m_reply.sends) return false;
      std::lock_guard lock(m_link->m_lock);
      if (body && length) m_link->m_seen[m_index].body.assign(reinterpret_cast<const char*>(body), length);
      return true;
    }
    bool StatusIs200() override { return !m_cancelled && m_reply.ok; }
    bool Read(BYTE* buffer, DWORD capacity, DWORD* got) override {
      *got = 0;
      std::function<void()> hook;
      {
        std::lock_guard lock(m_link->m_lock);
        hook = m_link->m_onRead;
      }
      if (hook) hook();
      if (m_cancelled) return false;
      while (!m_chunks.empty() && m_chunks.front().empty()) m_chunks.pop_front();
      if (m_chunks.empty()) return !m_reply.failsAtEnd;
      std::string& front = m_chunks.front();
      const std::size_t n = std::min<std::size_t>(capacity, front.size());
      std::memcpy(buffer, front.data(), n);
      front.erase(0, n);
      *got = static_cast<DWORD>(n);
      return true;
    }
    void Cancel() override { m_cancelled = true; }

   private:
    ScriptedHttpLink* m_link;
    std::size_t m_index;
    ScriptedReply m_reply;
    std::deque<std::string> m_chunks;
    std::atomic<bool> m_cancelled{false};
  };

  mutable std::mutex m_lock;
  std::deque<ScriptedReply> m_replies;
  std::vector<SeenRequest> m_seen;
  std::function<void()> m_onRead;
  std::atomic<std::size_t> m_opened{0};
};

}  // namespace test_support
