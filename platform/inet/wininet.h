#pragma once

// The platform's HTTP client: session, connection and request handles, one
// request at a time, synchronous. It sends only what the caller asks for:
// no redirect is followed, no agent name or header of its own is added
// beyond Host, Accept (from the accept types) and Content-Length; the
// status code is read as text. Failures leave an Internet error code for
// GetLastError (12031 connection reset, 12007 name not resolved, ...).
//
// Host names go through the platform resolver (and its test override);
// time-outs run on the platform clock, so tests expire them in virtual time.

#include <cstdint>

#include "core/sync.h"  // GetLastError, SetLastError and the common error codes
#include "core/win_types.h"

using HINTERNET = void*;
using INTERNET_PORT = WORD;
using DWORD_PTR = std::uintptr_t;
using LPDWORD = DWORD*;

// Access types for InternetOpen.
inline constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;
inline constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;

inline constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
inline constexpr INTERNET_PORT INTERNET_INVALID_PORT_NUMBER = 0;
inline constexpr DWORD INTERNET_SERVICE_HTTP = 3;

// Request flags. Nothing is cached, so the reload and no-cache flags are
// accepted and change nothing.
inline constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000u;
inline constexpr DWORD INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000u;
inline constexpr DWORD INTERNET_FLAG_PRAGMA_NOCACHE = 0x00000100u;
inline constexpr DWORD INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000u;

// HttpAddRequestHeaders modifiers.
inline constexpr DWORD HTTP_ADDREQ_FLAG_ADD_IF_NEW = 0x10000000u;
inline constexpr DWORD HTTP_ADDREQ_FLAG_ADD = 0x20000000u;
inline constexpr DWORD HTTP_ADDREQ_FLAG_COALESCE = 0x40000000u;
inline constexpr DWORD HTTP_ADDREQ_FLAG_REPLACE = 0x80000000u;

// HttpQueryInfo levels and modifiers.
inline constexpr DWORD HTTP_QUERY_CONTENT_TYPE = 1;
inline constexpr DWORD HTTP_QUERY_CONTENT_LENGTH = 5;
inline constexpr DWORD HTTP_QUERY_STATUS_CODE = 19;
inline constexpr DWORD HTTP_QUERY_STATUS_TEXT = 20;
inline constexpr DWORD HTTP_QUERY_RAW_HEADERS_CRLF = 22;
inline constexpr DWORD HTTP_QUERY_LOCATION = 33;
inline constexpr DWORD HTTP_QUERY_TRANSFER_ENCODING = 63;
inline constexpr DWORD HTTP_QUERY_FLAG_NUMBER = 0x20000000u;

// InternetSetOption / InternetQueryOption: time-outs in milliseconds.
inline constexpr DWORD INTERNET_OPTION_CONNECT_TIMEOUT = 2;
inline constexpr DWORD INTERNET_OPTION_SEND_TIMEOUT = 5;
inline constexpr DWORD INTERNET_OPTION_RECEIVE_TIMEOUT = 6;

// Default time-outs (ms) when the caller sets none: no connection within
// the first, or no byte from the server for the second, fails the request
// with ERROR_INTERNET_TIMEOUT instead of holding the caller for ever.
inline constexpr DWORD kInternetDefaultConnectTimeout = 60000;
inline constexpr DWORD kInternetDefaultReceiveTimeout = 30000;

// Error codes left for GetLastError (besides the common ones of core/sync.h).
inline constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
inline constexpr DWORD ERROR_INTERNET_INTERNAL_ERROR = 12004;
inline constexpr DWORD ERROR_INTERNET_INVALID_URL = 12005;
inline constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
inline constexpr DWORD ERROR_INTERNET_INVALID_OPTION = 12009;
inline constexpr DWORD ERROR_INTERNET_OPERATION_CANCELLED = 12017;
inline constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018;
inline constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_STATE = 12019;
inline constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
inline constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
inline constexpr DWORD ERROR_INTERNET_CONNECTION_RESET = 12031;
inline constexpr DWORD ERROR_HTTP_HEADER_NOT_FOUND = 12150;
inline constexpr DWORD ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
inline constexpr DWORD ERROR_HTTP_INVALID_HEADER = 12153;

HINTERNET InternetOpen(LPCTSTR agent, DWORD accessType, LPCTSTR proxy, LPCTSTR proxyBypass, DWORD flags);

// Names the server; nothing goes on the wire until HttpSendRequest.
HINTERNET InternetConnect(HINTERNET session, LPCTSTR serverName, INTERNET_PORT port, LPCTSTR userName, LPCTSTR password,
                          DWORD service, DWORD flags, DWORD_PTR context);

// The object is the request target; a leading "/" is added when missing.
// acceptTypes is a null-terminated array (or null for none).
HINTERNET HttpOpenRequest(HINTERNET connection, LPCTSTR verb, LPCTSTR objectName, LPCTSTR version, LPCTSTR referrer,
                          LPCTSTR* acceptTypes, DWORD flags, DWORD_PTR context);

// One or more "Name:value" lines separated by CR LF; length in characters,
// or (DWORD)-1 for a zero-terminated text.
BOOL HttpAddRequestHeaders(HINTERNET request, LPCTSTR headers, DWORD headersLength, DWORD modifiers);

// Sends the request and its body, and reads the response head. The body
// is then read with InternetReadFile.
BOOL HttpSendRequest(HINTERNET request, LPCTSTR headers, DWORD headersLength, LPVOID optional, DWORD optionalLength);

// Text answers are UTF-16 with a terminator; bufferLength is in bytes, in
// and out (out: without the terminator). A buffer too small fails with
// ERROR_INSUFFICIENT_BUFFER and the size needed.
BOOL HttpQueryInfo(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD index);

// Reads body bytes; success with 0 bytes read is the end of the body.
BOOL InternetReadFile(HINTERNET request, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead);

// Closes any handle. Closing a request from another thread cancels what it
// is doing (the blocked call fails with ERROR_INTERNET_OPERATION_CANCELLED).
BOOL InternetCloseHandle(HINTERNET handle);

// Time-outs (DWORD milliseconds) on a session, connection or request; a
// child handle takes its parent's values when it is opened.
BOOL InternetSetOption(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength);
BOOL InternetQueryOption(HINTERNET handle, DWORD option, LPVOID buffer, LPDWORD bufferLength);
