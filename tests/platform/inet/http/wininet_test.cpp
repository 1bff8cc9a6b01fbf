// The HTTP client against the gateway's HTTP server over loopback.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "http_server.h"
#include "inet/net_resolver.h"
#include "inet/wininet.h"

using gateway::BodyFraming;
using gateway::HttpFault;
using gateway::HttpRequest;
using gateway::HttpResponse;
using gateway::HttpServer;

namespace {

// Widens each byte to one UTF-16 unit with no decoding, so it is right only for ASCII, which is
// all the tests here pass in.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Narrows each unit to a char and stops at the first zero, so the buffer must be terminated and
// hold ASCII only.
std::string Text(const TCHAR* s) {
  std::string out;
  while (*s) out += static_cast<char>(*s++);
  return out;
}

// One request's handles, closed in the order callers close them.
struct Exchange {
  HINTERNET session = nullptr;
  HINTERNET connection = nullptr;
  HINTERNET request = nullptr;

  // Nothing is checked while the three handles are opened; a test notices a failure through
  // `request` or a failing `Send`. No header beyond the accept list is given, so whatever else
  // reaches the server came from `AddHeader` or from the client itself.
  Exchange(const std::string& host, INTERNET_PORT port, const std::string& verb, const std::string& object) {
    session = InternetOpen(u"", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    connection = InternetConnect(session, U(host).c_str(), port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    LPCTSTR accept[] = {u"*/*", nullptr};
    request = HttpOpenRequest(connection, U(verb).c_str(), U(object).c_str(), u"HTTP/1.1", nullptr, accept,
                              INTERNET_FLAG_RELOAD, 0);
  }
  // Children go before their parents: request, connection, session. The null checks let a partly
  // opened exchange be destroyed too.
  ~Exchange() {
    if (request) InternetCloseHandle(request);
    if (connection) InternetCloseHandle(connection);
    if (session) InternetCloseHandle(session);
  }
  bool AddHeader(const std::string& line) {
    // A length of -1 makes the call measure the zero-terminated string itself. The line needs no
    // CRLF at its end.
    return HttpAddRequestHeaders(request, U(line).c_str(), static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD);
  }
  bool Send(const std::string& body = "") {
    // An empty body goes as a null pointer with length 0. The cast is needed because the API takes
    // a non-const pointer; the length is given separately, so zero bytes in the body survive.
    return HttpSendRequest(request, nullptr, 0, body.empty() ? nullptr : const_cast<char*>(body.data()),
                           static_cast<DWORD>(body.size()));
  }
  std::string Status() {
    TCHAR buffer[8] = {};  // 16 bytes
    // The length is in bytes, not characters. A three-digit code and its terminator need 4 * 2 = 8
    // of the 16.
    DWORD length = sizeof buffer;
    if (!HttpQueryInfo(request, HTTP_QUERY_STATUS_CODE, buffer, &length, nullptr)) return "?";
    return Text(buffer);
  }
  // Reads the body to its end in pieces of `step`; false when a read fails.
  bool ReadAll(std::string& out, DWORD step = 4096) {
    std::vector<char> buffer(step);
    for (;;) {
      DWORD got = 0;
      // Pieces are appended as they arrive, so after a failed read `out` still holds what came
      // before it; ResetInTheBodyFailsTheRead looks at that remainder.
      if (!InternetReadFile(request, buffer.data(), step, &got)) return false;
      // A read that succeeds with 0 bytes is the end of the body; a short read is not, and the
      // loop goes on.
      if (got == 0) return true;
      out.append(buffer.data(), got);
    }
  }
};

// GoogleTest builds a new fixture for each test, so every test starts with its own server and an
// empty request log. The resolver functions take no object and their state outlives the fixture,
// which is why it is reset both before and after a test.
class WinInetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start());
    NetResolverReset();
    NetResolverSetOverride(true);  // no test reaches a real name server
  }
  void TearDown() override { NetResolverReset(); }
  INTERNET_PORT Port() const { return server.Port(); }

  HttpServer server;
};

TEST_F(WinInetTest, GetCarriesOnlyTheCallersHeaders) {
  server.Serve("/dir/page.php", "<html>hello</html>");
  // The object is given without a leading slash; the target checked below shows that the client
  // adds it and leaves the query string as it was.
  Exchange x("127.0.0.1", Port(), "GET", "dir/page.php?a=1&b=2");
  ASSERT_TRUE(x.AddHeader("zintu:3.05"));
  ASSERT_TRUE(x.AddHeader("sid:abc123"));
  ASSERT_TRUE(x.AddHeader("User-Agent:j2me"));
  ASSERT_TRUE(x.Send());
  EXPECT_EQ(x.Status(), "200");
  std::string body;
  ASSERT_TRUE(x.ReadAll(body));
  EXPECT_EQ(body, "<html>hello</html>");

  ASSERT_EQ(server.RequestCount(), 1u);
  HttpRequest r = server.Requests()[0];
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.target, "/dir/page.php?a=1&b=2");
  EXPECT_EQ(r.version, "HTTP/1.1");
  std::vector<std::string> names;
  for (const auto& [name, value] : r.headers) names.push_back(name);
  // Comparing the whole list pins the order and also fails on any header the client adds by
  // itself.
  EXPECT_EQ(names, (std::vector<std::string>{"Host", "Accept", "zintu", "sid", "User-Agent"}));
  EXPECT_EQ(r.Header("Accept"), "*/*");
  EXPECT_EQ(r.Header("sid"), "abc123");
  EXPECT_EQ(r.Header("User-Agent"), "j2me");
  // The port is part of Host because it is not the default one; NamesGoThroughTheResolverOverride
  // covers port 80, where it is left out.
  EXPECT_EQ(r.Header("Host"), "127.0.0.1:" + std::to_string(Port()));
}

TEST_F(WinInetTest, AnEmptyHeaderIsSentEmptyNotDropped) {
  // Before login the page headers carry "sid:" with no value; it must reach
  // the server as an empty header.
  server.Serve("/p", "ok");
  Exchange x("127.0.0.1", Port(), "GET", "p");
  ASSERT_TRUE(x.AddHeader("sid:"));
  ASSERT_TRUE(x.AddHeader("ver:3.05"));
  ASSERT_TRUE(x.Send());
  ASSERT_EQ(server.RequestCount(), 1u);
  HttpRequest r = server.Requests()[0];
  std::vector<std::string> names;
  for (const auto& [name, value] : r.headers) names.push_back(name);
  // The list of names proves that "sid" arrived at all, and the next check that its value is
  // empty.
  EXPECT_EQ(names, (std::vector<std::string>{"Host", "Accept", "sid", "ver"}));
  EXPECT_EQ(r.Header("sid"), "");
}

TEST_F(WinInetTest, NoUserAgentOfItsOwnAndNoDefaultContentType) {
  server.Serve("/s", "ok");
  Exchange x("127.0.0.1", Port(), "POST", "s");
  ASSERT_TRUE(x.Send("1234567"));
  EXPECT_EQ(x.Status(), "200");
  HttpRequest r = server.Requests().at(0);
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.body, "1234567");
  EXPECT_EQ(r.Header("Content-Length"), "7");
  // HTTP libraries may add these three by themselves. Each must be absent here, because the caller
  // set none of them.
  EXPECT_FALSE(r.Header("User-Agent"));
  EXPECT_FALSE(r.Header("Content-Type"));
  EXPECT_FALSE(r.Header("Expect"));
}

TEST_F(WinInetTest, PostWithTheCallersContentTypeAndBinaryBody) {
  server.Serve("/SESSION42", "reply");
  // The explicit length of 9 is needed: built from the bare literal, the string would end at the
  // first zero byte and hold one byte.
  std::string body("\x02\x00\x07\x00\x05\x00\x00\x00\x00", 9);
  Exchange x("127.0.0.1", Port(), "POST", "SESSION42");
  ASSERT_TRUE(x.AddHeader("Content-Type:image/gif"));
  ASSERT_TRUE(x.AddHeader("User-Agent:Zintu"));
  ASSERT_TRUE(x.Send(body));
  std::string reply;
  ASSERT_TRUE(x.ReadAll(reply));
  EXPECT_EQ(reply, "reply");
  HttpRequest r = server.Requests().at(0);
  EXPECT_EQ(r.path, "/SESSION42");
  EXPECT_EQ(r.body, body);
  EXPECT_EQ(r.Header("Content-Type"), "image/gif");
  EXPECT_EQ(r.Header("User-Agent"), "Zintu");
}

TEST_F(WinInetTest, EmptyObjectIsTheRootPath) {
  // A request target cannot be empty, so an empty object has to become "/".
  server.Serve("/", "root");
  Exchange x("127.0.0.1", Port(), "GET", "");
  ASSERT_TRUE(x.Send());
  EXPECT_EQ(server.Requests().at(0).target, "/");
}

TEST_F(WinInetTest, StatusCodesAreTextAndRedirectsAreNotFollowed) {
  struct Case {
    HttpFault fault;
    int status;
    std::string text;
  };
  // In the last two rows the fault answers instead of the handler, so their status of 0 must never
  // show up in the result.
  const Case cases[] = {
      {HttpFault::kNone, 200, "200"},
      {HttpFault::kNone, 500, "500"},
      {HttpFault::kNotFound, 0, "404"},
      {HttpFault::kRedirect, 0, "302"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Clearing the log makes the count at the end of the loop body belong to this case alone.
    server.ClearRequests();
    // The redirect points back at this same server, so a client that followed it would raise the
    // request count to 2.
    server.SetFault(c.fault, "http://127.0.0.1:" + std::to_string(Port()) + "/elsewhere");
    server.Handle("/x", [&](const HttpRequest&) { return HttpResponse::Status(c.status); });
    Exchange x("127.0.0.1", Port(), "GET", "x");
    ASSERT_TRUE(x.Send());
    EXPECT_EQ(x.Status(), c.text);
    std::string body;
    EXPECT_TRUE(x.ReadAll(body));
    EXPECT_EQ(server.RequestCount(), 1u);  // a redirect is not taken
  }
}

TEST_F(WinInetTest, QueryInfoRefusesASmallBufferAndGivesHeaders) {
  server.SetFault(HttpFault::kRedirect, "http://other.test/next");
  Exchange x("127.0.0.1", Port(), "GET", "x");
  ASSERT_TRUE(x.Send());
  // One TCHAR is 2 bytes, too small for any status code. The refused call must put the size it
  // needs into `length`: 4 units of 2 bytes for "302" with its terminator.
  TCHAR small[1];
  DWORD length = sizeof small;
  EXPECT_FALSE(HttpQueryInfo(x.request, HTTP_QUERY_STATUS_CODE, small, &length, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(length, 8u);  // "302" and its terminator
  TCHAR text[64];
  // `length` is both input and output, so it has to be set again before each query; left alone it
  // would still say 8.
  length = sizeof text;
  ASSERT_TRUE(HttpQueryInfo(x.request, HTTP_QUERY_LOCATION, text, &length, nullptr));
  EXPECT_EQ(Text(text), "http://other.test/next");
  DWORD number = 0;
  length = sizeof number;
  // With the number flag the result is a binary DWORD instead of text, so a 4-byte buffer is
  // enough.
  ASSERT_TRUE(HttpQueryInfo(x.request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &number, &length, nullptr));
  EXPECT_EQ(number, 302u);
}

TEST_F(WinInetTest, BodiesByLengthChunksAndClose) {
  std::string big;
  // The body needs at least 49 reads of 4096 bytes. Because 4096 is not a multiple of 26, a lost
  // or repeated piece shifts the letters and the comparison catches it.
  for (int i = 0; i < 200000; ++i) big += static_cast<char>('a' + i % 26);
  struct Case {
    const char* name;
    BodyFraming framing;
    std::size_t chunk;
    std::string body;
  };
  // The rows cover the three ways a body can end: a byte count, a last chunk and the closing of
  // the connection. The 25-byte text does not divide evenly by its chunk size of 7, and the empty
  // bodies must end at once without an error.
  const Case cases[] = {
      {"length", BodyFraming::kContentLength, 0, "0123456789"},
      {"chunks", BodyFraming::kChunked, 7, "the quick brown fox jumps"},
      {"close", BodyFraming::kClose, 0, "until the end"},
      {"empty length", BodyFraming::kContentLength, 0, ""},
      {"empty chunks", BodyFraming::kChunked, 0, ""},
      {"big length", BodyFraming::kContentLength, 0, big},
      {"big chunks", BodyFraming::kChunked, 5000, big},
      {"big close", BodyFraming::kClose, 0, big},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The handler refers to `c` of this iteration and is replaced in the next one, before another
    // request is made.
    server.Handle("/b", [&](const HttpRequest&) {
      HttpResponse r = HttpResponse::Ok(c.body);
      r.framing = c.framing;
      r.chunkSize = c.chunk;
      return r;
    });
    Exchange x("127.0.0.1", Port(), "GET", "b");
    ASSERT_TRUE(x.Send());
    std::string body;
    ASSERT_TRUE(x.ReadAll(body, 4096));
    EXPECT_EQ(body, c.body);
  }
}

TEST_F(WinInetTest, ResetBeforeTheAnswerIsConnectionReset) {
  server.SetFault(HttpFault::kReset);
  Exchange x("127.0.0.1", Port(), "GET", "x");
  // Sending includes waiting for the response headers, so a reset before them already fails here
  // and not in the first read.
  EXPECT_FALSE(x.Send());
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_CONNECTION_RESET);
}

TEST_F(WinInetTest, ResetInTheBodyFailsTheRead) {
  server.Serve("/b", std::string(100000, 'x'));
  server.SetFault(HttpFault::kResetInBody);
  server.SetFaultPrefix(10);
  Exchange x("127.0.0.1", Port(), "GET", "b");
  // The headers arrive before the reset, so the send succeeds and only the reading of the body can
  // fail.
  ASSERT_TRUE(x.Send());
  std::string body;
  EXPECT_FALSE(x.ReadAll(body));
  DWORD error = GetLastError();
  // Either code is accepted, and the amount read is checked only to be less than the full 100000
  // bytes.
  EXPECT_TRUE(error == ERROR_INTERNET_CONNECTION_RESET || error == ERROR_INTERNET_CONNECTION_ABORTED) << error;
  EXPECT_LT(body.size(), 100000u);
}

TEST_F(WinInetTest, NamesGoThroughTheResolverOverride) {
  // Port 80 of the name leads to the server's real port, so the client can ask for the default
  // port without one being open.
  NetResolverMap("pages.test", 80, Port());
  server.Serve("/p", "page");
  Exchange x("pages.test", INTERNET_DEFAULT_HTTP_PORT, "GET", "p");
  ASSERT_TRUE(x.Send());
  std::string body;
  ASSERT_TRUE(x.ReadAll(body));
  EXPECT_EQ(body, "page");
  EXPECT_EQ(server.Requests().at(0).Header("Host"), "pages.test");
}

TEST_F(WinInetTest, UnresolvableOrMalformedHostIsNameNotResolved) {
  // The mapping is what gives the last three hosts their point: a client that cut them down to
  // "pages.test" would reach the server, and the request count at the end would not be 0.
  NetResolverMap("pages.test", 80, Port());
  for (const char* host : {"no-such-host.test", "bad host", "user@pages.test", "pages.test/x", "pages.test:80"}) {
    SCOPED_TRACE(host);
    Exchange x(host, 80, "GET", "x");
    // Opening the handles does not look at the host, so even a malformed one gets this far and
    // fails only in the send.
    ASSERT_NE(x.request, nullptr);
    EXPECT_FALSE(x.Send());
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_NAME_NOT_RESOLVED);
  }
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(WinInetTest, NothingInTheObjectOrAHeaderCanStartAnotherHeader) {
  Exchange x("127.0.0.1", Port(), "GET", "a b\r\nX-Evil: 1");
  // The second line has no colon, so the whole call is refused. The check for "sid" further down
  // shows that the good first line was not added either.
  EXPECT_FALSE(x.AddHeader("sid:abc\r\nno colon here"));
  EXPECT_EQ(GetLastError(), ERROR_HTTP_INVALID_HEADER);
  EXPECT_FALSE(x.AddHeader("sid:abc\rX-Evil: 2"));
  EXPECT_FALSE(x.AddHeader("bad name:1"));
  // Several well-formed lines separated by CRLF are allowed in one call and become separate
  // headers.
  ASSERT_TRUE(x.AddHeader("a:1\r\nb:2"));
  ASSERT_TRUE(x.Send());
  HttpRequest r = server.Requests().at(0);
  // Space, CR and LF are percent-encoded as %20, %0D and %0A, so the object stays on the request
  // line.
  EXPECT_EQ(r.target, "/a%20b%0D%0AX-Evil:%201");
  EXPECT_FALSE(r.Header("X-Evil"));
  EXPECT_FALSE(r.Header("sid"));
  EXPECT_EQ(r.Header("a"), "1");
  EXPECT_EQ(r.Header("b"), "2");
}

TEST_F(WinInetTest, HandlesAreCheckedByKind) {
  HINTERNET session = InternetOpen(u"", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  ASSERT_NE(session, nullptr);
  // A live handle of the wrong kind, here a session where a connection is needed, gives a
  // different error from the closed handle used below.
  EXPECT_EQ(HttpOpenRequest(session, u"GET", u"x", nullptr, nullptr, nullptr, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  ASSERT_TRUE(InternetCloseHandle(session));
  // A closed handle stays invalid, both for a second close and as the parent of a new connection.
  EXPECT_FALSE(InternetCloseHandle(session));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(InternetConnect(session, u"h", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// A body that stops coming: the read fails once the receive time-out has
// passed on the platform clock, and not before.
TEST_F(WinInetTest, StalledBodyExpiresInVirtualTime) {
  // The virtual clock must be in place before the client thread starts, so that its time-out is
  // measured on it.
  core::ScopedVirtualClock clock;
  server.Serve("/slow", "0123456789abcdef");
  server.SetFault(HttpFault::kStallBody);
  server.SetFaultPrefix(4);

  // 1 means the four bytes were read and the next read is about to start, 2 that it has returned.
  // The plain variables below are looked at only after the join, which makes them safe to share.
  std::atomic<int> stage{0};
  std::string body;
  DWORD error = 0;
  bool sent = false;
  std::thread client([&] {
    Exchange x("127.0.0.1", Port(), "GET", "slow");
    DWORD timeout = 20000;
    InternetSetOption(x.request, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
    sent = x.Send();
    char buffer[64];
    // The four bytes may come in several reads, so the loop gathers them all before the read that
    // is meant to stall.
    while (body.size() < 4) {
      DWORD got = 0;
      if (!InternetReadFile(x.request, buffer, sizeof buffer, &got) || got == 0) break;
      body.append(buffer, got);
    }
    stage = 1;
    DWORD got = 0;
    if (!InternetReadFile(x.request, buffer, sizeof buffer, &got)) error = GetLastError();
    stage = 2;
  });
  ASSERT_TRUE(server.WaitForStall());
  while (stage == 0) std::this_thread::yield();
  // Time may move only once the reader is in its timed wait; otherwise its deadline could be
  // counted from the later time and the steps below would miss it.
  ASSERT_TRUE(clock->AwaitTimedWaiters(1));
  ASSERT_TRUE(clock->AdvanceShortOfDeadlines(19999));  // the reader has looked at the new time
  EXPECT_EQ(stage, 1);                                 // not expired yet
  // 19999 + 1 reaches the 20000 ms set by the client, so this last step is the one that expires
  // the read.
  clock.Advance(1);
  client.join();
  EXPECT_TRUE(sent);
  EXPECT_EQ(body, "0123");
  EXPECT_EQ(error, ERROR_INTERNET_TIMEOUT);
}

TEST_F(WinInetTest, SlowBodyThatGoesOnIsReadWhole) {
  core::ScopedVirtualClock clock;
  server.Serve("/slow", "0123456789abcdef");
  server.SetFault(HttpFault::kStallBody);
  server.SetFaultPrefix(4);
  std::string body;
  bool ok = false;
  std::thread client([&] {
    Exchange x("127.0.0.1", Port(), "GET", "slow");
    ok = x.Send() && x.ReadAll(body);
  });
  ASSERT_TRUE(server.WaitForStall());
  ASSERT_TRUE(clock->AwaitTimedWaiters(1));
  // One second short of the default time-out, the wait is still alive when the server sends the
  // rest.
  clock.Advance(kInternetDefaultReceiveTimeout - 1000);
  server.ReleaseStalled();
  client.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(body, "0123456789abcdef");
}

TEST_F(WinInetTest, ClosingTheRequestFromAnotherThreadCancelsABlockedRead) {
  core::ScopedVirtualClock clock;
  server.Serve("/slow", "0123456789");
  server.SetFault(HttpFault::kStallBody);
  // With a prefix of 0 the headers arrive but no body byte does, so the send succeeds and the
  // first read blocks.
  server.SetFaultPrefix(0);
  // The handles are opened by hand instead of through `Exchange`, because the request has to be
  // closed here while the other thread is still reading from it.
  HINTERNET session = InternetOpen(u"", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  HINTERNET connection = InternetConnect(session, u"127.0.0.1", Port(), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  HINTERNET request = HttpOpenRequest(connection, u"GET", u"slow", nullptr, nullptr, nullptr, 0, 0);
  ASSERT_TRUE(HttpSendRequest(request, nullptr, 0, nullptr, 0));
  DWORD error = 0;
  std::thread reader([&] {
    char buffer[16];
    DWORD got = 0;
    if (!InternetReadFile(request, buffer, sizeof buffer, &got)) error = GetLastError();
  });
  ASSERT_TRUE(server.WaitForStall());
  ASSERT_TRUE(clock->AwaitTimedWaiters(1));  // the reader is blocked
  InternetCloseHandle(request);
  // The join returns only if the close woke the reader, since nobody advances the virtual clock.
  reader.join();
  EXPECT_EQ(error, ERROR_INTERNET_OPERATION_CANCELLED);
  InternetCloseHandle(connection);
  InternetCloseHandle(session);
}

}  // namespace
