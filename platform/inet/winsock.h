#pragma once

// Sockets under the Winsock names, for the gateway connection.
//
// The names live in namespace winsock because the C library declares its
// own socket(), connect(), send() ... with other types; a file that uses them
// says `using namespace winsock;` and does not include the system socket
// headers. Constants that the system headers define as macros are only
// defined here when those headers are not in the same file.
//
// Handles: a SOCKET names one socket for as long as it is open and is never
// handed out again (a counter, not the descriptor number), so a stale handle
// held by another thread fails with WSAENOTSOCK instead of reaching a socket
// opened since. The descriptor is closed only when no call is using it.
//
// closesocket() from another thread wakes a recv() or send() blocked on the
// socket: it shuts the connection down first. The woken call fails with
// WSAEINTR. shutdown() alone makes a blocked recv() return 0, as a peer's
// orderly close does.
//
// Sending never raises SIGPIPE; a send to a closed peer fails with
// WSAECONNRESET.

#include <bit>
#include <cstdint>

#include "core/win_types.h"

namespace winsock {

using SOCKET = std::uintptr_t;
using u_short = std::uint16_t;
using u_long = std::uint32_t;

inline constexpr SOCKET INVALID_SOCKET = ~SOCKET{0};
inline constexpr int SOCKET_ERROR = -1;

#ifndef AF_INET
inline constexpr int AF_INET = 2;
#endif
inline constexpr int SOCK_STREAM = 1;
inline constexpr int IPPROTO_TCP = 6;
#ifndef INADDR_NONE
inline constexpr u_long INADDR_NONE = 0xFFFFFFFFu;
#endif
#ifndef FIONBIO
inline constexpr long FIONBIO = 0x8004667E;
#endif

inline constexpr int SD_RECEIVE = 0;
inline constexpr int SD_SEND = 1;
inline constexpr int SD_BOTH = 2;

// Error codes (WSAGetLastError).
inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEMFILE = 10024;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEAFNOSUPPORT = 10047;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAESHUTDOWN = 10058;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAEHOSTUNREACH = 10065;
inline constexpr int WSASYSNOTREADY = 10091;
inline constexpr int WSAVERNOTSUPPORTED = 10092;
inline constexpr int WSANOTINITIALISED = 10093;
inline constexpr int WSAHOST_NOT_FOUND = 11001;

struct WSADATA {
  WORD wVersion = 0;
  WORD wHighVersion = 0;
  char szDescription[257] = {};
  char szSystemStatus[129] = {};
};

struct in_addr {
  u_long s_addr = 0;  // network byte order
};
using IN_ADDR = in_addr;

struct sockaddr {
  u_short sa_family = 0;
  char sa_data[14] = {};
};
using SOCKADDR = sockaddr;

struct sockaddr_in {
  short sin_family = 0;
  u_short sin_port = 0;  // network byte order
  in_addr sin_addr;
  char sin_zero[8] = {};
};
using SOCKADDR_IN = sockaddr_in;

struct hostent {
  char* h_name = nullptr;
  char** h_aliases = nullptr;
  short h_addrtype = 0;
  short h_length = 0;
  char** h_addr_list = nullptr;  // addresses in network byte order, null-terminated
};
using HOSTENT = hostent;

// Starts the sockets layer (any version 1.1 or later is accepted). Every
// WSAStartup needs a WSACleanup; the layer works without them too.
int WSAStartup(WORD versionRequested, WSADATA* data);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);

SOCKET socket(int af, int type, int protocol);
int connect(SOCKET s, const sockaddr* name, int nameLength);
int send(SOCKET s, const char* buffer, int length, int flags);
int recv(SOCKET s, char* buffer, int length, int flags);
int shutdown(SOCKET s, int how);
int closesocket(SOCKET s);
// FIONBIO: *argp 0 = blocking (the default), non-zero = non-blocking.
int ioctlsocket(SOCKET s, long cmd, u_long* argp);

// Dotted IPv4 text to an address in network byte order; INADDR_NONE when the
// text is not one.
u_long inet_addr(const char* text);
// The first IPv4 addresses of a name (the test override applies, see
// net_resolver.h); null with WSAHOST_NOT_FOUND when it does not resolve. The
// result belongs to the calling thread until its next call.
hostent* gethostbyname(const char* name);

// Byte order helpers, inline so every file agrees whatever the system
// headers define.
#ifndef htons
inline u_short htons(u_short v) {
  return std::endian::native == std::endian::little ? static_cast<u_short>((v >> 8) | (v << 8)) : v;
}
#endif
#ifndef ntohs
inline u_short ntohs(u_short v) { return htons(v); }
#endif
#ifndef htonl
inline u_long htonl(u_long v) {
  return std::endian::native == std::endian::little
             ? ((v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24))
             : v;
}
#endif
#ifndef ntohl
inline u_long ntohl(u_long v) { return htonl(v); }
#endif

// Not Winsock (which says it through WSAPoll's POLLHUP): whether the peer
// has ended the connection, by an orderly close or a reset, asked without
// reading and without waiting. Bytes it sent before may still be unread;
// `unread`, when given, is set to how many. 1 ended, 0 not, SOCKET_ERROR
// for a handle that names no socket.
int PeerHasEnded(SOCKET s, u_long* unread);

// Test support: how many sockets are open right now.
int OpenSocketCount();

}  // namespace winsock
