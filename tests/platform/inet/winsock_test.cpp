/*
 * Checks the Winsock-style socket calls, the name resolver override and the connection manager
 * simulation. The socket tests connect through `ConnectTo` to a `LoopbackListener`, then drive one
 * end through the calls under test and the other through the system socket API. Tests about
 * blocked reads run the read on a second thread and act only after the system reports it inside
 * the receive call. Resolver and simulation state is global, so it is reset around the tests that
 * use it.
 */
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "inet/connmgr.h"
#include "inet/net_resolver.h"
#include "inet/winsock.h"
#include "loopback_listener.h"
#include "support/system_probe.h"

using namespace winsock;

namespace {

class WinsockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA data;
    ASSERT_EQ(0, WSAStartup(0x0101, &data));
    NetResolverReset();
  }
  void TearDown() override {
    NetResolverReset();
    WSACleanup();
  }

  // Returns a connected socket that the caller must close, or INVALID_SOCKET after closing it
  // itself. Dotted addresses are used directly and anything else goes through the resolver.
  SOCKET ConnectTo(const char* host, winsock::u_short port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_NE(INVALID_SOCKET, s);
    sockaddr_in a;
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    winsock::u_long dotted = inet_addr(host);
    if (dotted != INADDR_NONE) {
      a.sin_addr.s_addr = dotted;
    } else {
      hostent* h = gethostbyname(host);
      if (!h) {
        closesocket(s);
        return INVALID_SOCKET;
      }
      // The address in the host entry is already in network byte order, so its 4 bytes are copied
      // without conversion.
      std::memcpy(&a.sin_addr.s_addr, h->h_addr_list[0], 4);
    }
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      closesocket(s);
      return INVALID_SOCKET;
    }
    return s;
  }
};

TEST_F(WinsockTest, SendAndReceiveOverLoopback) {
  LoopbackListener l;
  SOCKET s = ConnectTo("127.0.0.1", l.Port());
  ASSERT_NE(INVALID_SOCKET, s);
  int peer = l.Accept();
  ASSERT_GE(peer, 0);
  EXPECT_EQ(5, send(s, "hello", 5, 0));
  EXPECT_EQ("hello", LoopbackListener::Read(peer, 5));
  ASSERT_TRUE(LoopbackListener::SendAll(peer, "abc"));
  char buf[8] = {};
  int n = 0;
  // TCP keeps no message boundaries, so the three bytes may arrive in more than one piece. The
  // buffer started as zeros and is longer than the text, which leaves it terminated.
  while (n < 3) {
    int r = recv(s, buf + n, 8 - n, 0);
    ASSERT_GT(r, 0);
    n += r;
  }
  EXPECT_STREQ("abc", buf);
  // The peer's orderly close reads as 0.
  LoopbackListener::Close(peer);
  EXPECT_EQ(0, recv(s, buf, 8, 0));
  EXPECT_EQ(0, closesocket(s));
}

TEST_F(WinsockTest, StaleHandleNeverNamesANewSocket) {
  LoopbackListener l;
  SOCKET first = ConnectTo("127.0.0.1", l.Port());
  ASSERT_NE(INVALID_SOCKET, first);
  ASSERT_EQ(0, closesocket(first));
  SOCKET second = ConnectTo("127.0.0.1", l.Port());
  ASSERT_NE(INVALID_SOCKET, second);
  // The first socket is closed before the second is opened, just when a system descriptor number
  // would be reused. The handle must differ all the same, or the old one would reach the new
  // connection.
  EXPECT_NE(first, second);
  char c = 'x';
  EXPECT_EQ(SOCKET_ERROR, send(first, &c, 1, 0));
  EXPECT_EQ(WSAENOTSOCK, WSAGetLastError());
  EXPECT_EQ(SOCKET_ERROR, recv(first, &c, 1, 0));
  EXPECT_EQ(SOCKET_ERROR, closesocket(first));
  EXPECT_EQ(WSAENOTSOCK, WSAGetLastError());
  closesocket(second);
}

TEST_F(WinsockTest, CloseFromAnotherThreadWakesBlockedReceive) {
  LoopbackListener l;
  SOCKET s = ConnectTo("127.0.0.1", l.Port());
  ASSERT_NE(INVALID_SOCKET, s);
  int peer = l.Accept();
  // 1 is a value that a failed or ended read cannot leave behind, so the final check proves that
  // the thread stored a result.
  std::atomic<int> result{1};
  std::atomic<int> error{0};
  std::atomic<long> readerId{0};
  std::thread reader([&] {
    readerId = test_support::SystemThreadId();
    char buf[16];
    result = recv(s, buf, sizeof buf, 0);
    // Read on the reader's own thread, right after the call, because Winsock keeps the last error
    // per thread.
    error = WSAGetLastError();
  });
  // Closed only once the reader is really blocked in its read.
  while (readerId == 0) std::this_thread::yield();
  // A close that came before the read would test only a stale handle, not the waking of a blocked
  // call.
  ASSERT_TRUE(test_support::AwaitBlockedIn(readerId, SYS_recvfrom));
  ASSERT_EQ(0, closesocket(s));
  reader.join();  // would hang if the close did not wake it
  EXPECT_EQ(SOCKET_ERROR, result.load());
  EXPECT_EQ(WSAEINTR, error.load());
  LoopbackListener::Close(peer);
}

TEST_F(WinsockTest, ShutdownWithoutCloseReadsAsOrderlyEnd) {
  LoopbackListener l;
  SOCKET s = ConnectTo("127.0.0.1", l.Port());
  int peer = l.Accept();
  std::atomic<int> result{-5};
  std::atomic<long> readerId{0};
  std::thread reader([&] {
    readerId = test_support::SystemThreadId();
    char buf[16];
    result = recv(s, buf, sizeof buf, 0);
  });
  while (readerId == 0) std::this_thread::yield();
  ASSERT_TRUE(test_support::AwaitBlockedIn(readerId, SYS_recvfrom));
  // Unlike a close, a shutdown leaves the handle valid: the blocked read returns 0 as at the end
  // of a stream, and the socket still has to be closed.
  EXPECT_EQ(0, shutdown(s, SD_BOTH));
  reader.join();
  EXPECT_EQ(0, result.load());
  closesocket(s);
  LoopbackListener::Close(peer);
}

TEST_F(WinsockTest, SendToAClosedPeerFailsWithoutSignal) {
  LoopbackListener l;
  SOCKET s = ConnectTo("127.0.0.1", l.Port());
  int peer = l.Accept();
  LoopbackListener::Close(peer);
  std::string big(1 << 20, 'x');
  int r = 0;
  // The first sends may succeed, because the data only goes into system buffers before the peer's
  // reset is noticed. Up to 50 sends of 1 MiB give it time to show, and the loop stops at the
  // failure so that its error code is kept.
  for (int i = 0; i < 50 && r != SOCKET_ERROR; ++i) r = send(s, big.data(), static_cast<int>(big.size()), 0);
  EXPECT_EQ(SOCKET_ERROR, r);
  EXPECT_EQ(WSAECONNRESET, WSAGetLastError());
  closesocket(s);
}

TEST_F(WinsockTest, ResolverOverrideMapsNamesToLoopbackPeers) {
  LoopbackListener l;
  NetResolverSetOverride(true);
  NetResolverMap("Gateway.Example", 25, l.Port());

  // The caller asks for port 25 and ends up at the listener's own port, so the mapping covers the
  // port as well as the name.
  SOCKET s = ConnectTo("gateway.example", 25);  // names compare case-insensitively
  ASSERT_NE(INVALID_SOCKET, s);
  int peer = l.Accept();
  EXPECT_GE(peer, 0);
  closesocket(s);
  LoopbackListener::Close(peer);

  // A mapped name on a port that is not mapped is refused.
  EXPECT_EQ(INVALID_SOCKET, ConnectTo("gateway.example", 80));
  // Unknown names fail like a failed lookup: no real DNS.
  EXPECT_EQ(nullptr, gethostbyname("unknown.example"));
  EXPECT_EQ(WSAHOST_NOT_FOUND, WSAGetLastError());
  EXPECT_FALSE(NetResolve("unknown.example", 80).has_value());

  auto e = NetResolve("gateway.example", 25);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ("127.0.0.1", e->address);
  EXPECT_EQ(l.Port(), e->port);
  // Dotted addresses need no mapping and still resolve with the override on.
  auto d = NetResolve("10.1.2.3", 80);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ("10.1.2.3", d->address);
}

TEST_F(WinsockTest, ConnectRefusedAndBadArguments) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a;
  a.sin_family = AF_INET;
  // The listener that held this port is already closed, so the connection is refused at once
  // instead of timing out.
  a.sin_port = htons(LoopbackListener::UnusedPort());
  a.sin_addr.s_addr = inet_addr("127.0.0.1");
  EXPECT_EQ(SOCKET_ERROR, connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a));
  EXPECT_EQ(WSAECONNREFUSED, WSAGetLastError());
  closesocket(s);
  EXPECT_EQ(INADDR_NONE, inet_addr("not.an.address"));
  EXPECT_EQ(INVALID_SOCKET, socket(23, SOCK_STREAM, 0));
  winsock::u_long blocking = 0;
  EXPECT_EQ(SOCKET_ERROR, ioctlsocket(12345, FIONBIO, &blocking));
}

TEST(ConnMgrTest, SwitchTakesTheDataConnectionDown) {
  ConnMgrSimReset();
  CONNMGR_CONNECTIONINFO info;
  info.cbSize = sizeof info;
  info.dwParams = CONNMGR_PARAM_GUIDDESTNET;
  info.dwFlags = CONNMGR_FLAG_PROXY_HTTP | CONNMGR_FLAG_PROXY_WAP;
  info.dwPriority = CONNMGR_PRIORITY_USERINTERACTIVE;
  info.guidDestNet = IID_DestNetInternet;
  HANDLE h = nullptr;
  DWORD status = 0;
  ASSERT_EQ(S_OK, ConnMgrEstablishConnectionSync(&info, &h, 100000, &status));
  EXPECT_EQ(CONNMGR_STATUS_CONNECTED, status);
  ASSERT_EQ(S_OK, ConnMgrConnectionStatus(h, &status));
  EXPECT_EQ(CONNMGR_STATUS_CONNECTED, status);

  // The handle from the first call is kept: its status must follow the simulated link down and,
  // further on, up again without a new connection being made.
  ConnMgrSimSetDataUp(false);
  ASSERT_EQ(S_OK, ConnMgrConnectionStatus(h, &status));
  EXPECT_EQ(CONNMGR_STATUS_DISCONNECTED, status);
  HANDLE h2 = nullptr;
  EXPECT_NE(S_OK, ConnMgrEstablishConnectionSync(&info, &h2, 100000, &status));
  EXPECT_NE(nullptr, h2);  // the handle is given out whatever the result
  // The failed attempt counts too: one success and one failure since the reset.
  EXPECT_EQ(2, ConnMgrSimEstablishCount());

  ConnMgrSimSetDataUp(true);
  ASSERT_EQ(S_OK, ConnMgrConnectionStatus(h, &status));
  EXPECT_EQ(CONNMGR_STATUS_CONNECTED, status);
  EXPECT_NE(S_OK, ConnMgrConnectionStatus(nullptr, &status));
  EXPECT_EQ(S_OK, ConnMgrReleaseConnection(h, 0));
  // Releasing ends the handle, so the status query that worked just before must now fail.
  EXPECT_NE(S_OK, ConnMgrConnectionStatus(h, &status));
  ConnMgrSimReset();
}

}  // namespace
