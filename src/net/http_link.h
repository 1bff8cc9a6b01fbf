#pragma once

// The transport's way to the HTTP client: one request at a time, opened,
// given its headers and body, then read to its end. The client uses the
// platform's HTTP client (PlatformHttpLink); tests and fuzz targets give a
// scripted one, so the exchange and download loops run without a server.

#include <memory>

#include "afx/cstring.h"
#include "core/win_types.h"

class HttpRequest {
 public:
  virtual ~HttpRequest() = default;
  // One "Name:value" header line, added as it is.
  virtual bool AddHeader(const CString& line) = 0;
  // Sends the request with this body (none when length is 0) and reads the
  // reply's head.
  virtual bool Send(const BYTE* body, DWORD length) = 0;
  // The status code is "200".
  virtual bool StatusIs200() = 0;
  // Up to `capacity` bytes of the body; true with *got 0 at its end.
  virtual bool Read(BYTE* buffer, DWORD capacity, DWORD* got) = 0;
  // From any thread: a Send or Read blocked now, or started later, fails at
  // once. The request is still closed by its owner.
  virtual void Cancel() = 0;
};

class HttpLink {
 public:
  virtual ~HttpLink() = default;
  // A request of `verb` for `object` at host:port (HTTP/1.1, accepting
  // "*/*", never cached); null when no session or connection could be had.
  virtual std::unique_ptr<HttpRequest> Open(const CString& host, WORD port, LPCTSTR verb, const CString& object) = 0;
};

// The platform's HTTP client (one per process, stateless).
HttpLink& PlatformHttpLink();
