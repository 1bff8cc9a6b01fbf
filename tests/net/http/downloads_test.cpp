// Page and image downloads: what goes on the wire, where the files go, and
// how failing hosts end only their own request.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

#include "http_fixture.h"

namespace {

using gateway::HttpFault;
using gateway::HttpResponse;
using gateway::ReplyId;

// The client's own page headers, in the order they must be sent.
const std::vector<std::string> kClientHeaders = {"zintu", "sid", "sw", "sh", "ver", "User-Agent"};

std::vector<std::pair<std::string, std::string>> ClientHeaders(const gateway::HttpRequest& r) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [name, value] : r.headers) {
    for (const auto& wanted : kClientHeaders) {
      if (name == wanted) out.emplace_back(name, value);
    }
  }
  return out;
}

class DownloadTest : public HttpModeTest {
 protected:
  // Queues a page request for the viewer and waits for its answer.
  MSG FetchPage(const char16_t* address, const char16_t* form = nullptr) {
    const std::size_t before = Seen(viewer, WM_PAGE_DOWNLOADED).size();
    EXPECT_EQ(SendResult::kQueued, t.QueuePageFetch(viewer, PKT_FETCH_PAGE, address, form));
    EXPECT_TRUE(WaitFor(viewer, WM_PAGE_DOWNLOADED, before + 1));
    const auto seen = Seen(viewer, WM_PAGE_DOWNLOADED);
    return seen.size() > before ? seen[before] : MSG{};
  }

  MSG FetchImage(const char16_t* address) {
    const std::size_t before = Seen(viewer, WM_IMAGE_DOWNLOADED).size();
    EXPECT_EQ(SendResult::kQueued, t.QueueImageFetch(viewer, address));
    EXPECT_TRUE(WaitFor(viewer, WM_IMAGE_DOWNLOADED, before + 1));
    const auto seen = Seen(viewer, WM_IMAGE_DOWNLOADED);
    return seen.size() > before ? seen[before] : MSG{};
  }

  // The gateway session still works: a request gets its reply, nothing was
  // reported lost.
  void ExpectSessionUp() {
    EXPECT_TRUE(t.IsLoggedIn());
    EXPECT_TRUE(Seen(main, WM_GATEWAY_LOST).empty());
    EXPECT_TRUE(Seen(notify, WM_GATEWAY_LOST).empty());
    gw.Script(PKT_GET_HELP, {{Packet(PKT_HELP_TEXT)}});
    const std::size_t before = Seen(screen, WM_PACKET_ARRIVED).size();
    ASSERT_EQ(SendResult::kQueued, t.SendPacket(Packet(PKT_GET_HELP, screen)));
    EXPECT_TRUE(WaitFor(screen, WM_PACKET_ARRIVED, before + 1));
  }
};

TEST_F(DownloadTest, PageIsWrittenToThePageFileWithTheClientHeaders) {
  ASSERT_NO_FATAL_FAILURE(LogInOverHttp("SID-7"));
  const std::string page = "<html><body>hello</body></html>";
  gw.Web().Serve("/dir/sub/page.html", page);

  const MSG m = FetchPage(u"http://pages.test/dir/sub/page.html?x=1&y=2");
  EXPECT_EQ(1, m.lParam);
  EXPECT_EQ(page.size(), m.wParam);
  EXPECT_EQ(page, Contents(downloads::kPageFile));

  const auto requests = Pages();
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("GET", requests[0].method);
  EXPECT_EQ("/dir/sub/page.html?x=1&y=2", requests[0].target);
  EXPECT_TRUE(requests[0].body.empty());
  RECT client;
  GetClientRect(viewer, &client);
  const std::string width = std::to_string(client.right - client.left);
  // Both sizes carry the width, as the service expects.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"zintu", "3.05"}, {"sid", "SID-7"}, {"sw", width}, {"sh", width}, {"ver", "3.05"}, {"User-Agent", "j2me"}};
  EXPECT_EQ(expected, ClientHeaders(requests[0]));
  EXPECT_FALSE(requests[0].Header("Content-Type"));

  // Read back: a buffer of the page's size works, one byte less is refused.
  std::vector<BYTE> buffer(page.size() + 3, 0xEE);
  ASSERT_EQ(1, t.ReadPageFile(buffer.data(), buffer.size()));
  EXPECT_EQ(page, std::string(buffer.begin(), buffer.begin() + page.size()));
  EXPECT_EQ(0, buffer.back());  // the rest is zeroed
  EXPECT_EQ(0, t.ReadPageFile(buffer.data(), page.size() - 1));
  EXPECT_EQ(0, t.ReadPageFile(nullptr, 100));
  // Page requests are not gateway traffic.
  EXPECT_EQ(3u, Front().size());
}

TEST_F(DownloadTest, FormDataMakesAPostWithExactlyItsBytes) {
  ASSERT_NO_FATAL_FAILURE(LogInOverHttp());
  gw.Web().Serve("/form", "ok");
  const MSG m = FetchPage(u"http://pages.test/form", u"a=1&b=2");
  EXPECT_EQ(1, m.lParam);
  const auto requests = Pages();
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("POST", requests[0].method);
  EXPECT_EQ("a=1&b=2", requests[0].body);
  EXPECT_EQ("application/x-www-form-urlencoded", requests[0].Header("Content-Type").value_or(""));
  EXPECT_EQ(6u, ClientHeaders(requests[0]).size());

  // Empty form data is a GET.
  FetchPage(u"http://pages.test/form", u"");
  EXPECT_EQ("GET", Pages().back().method);
}

TEST_F(DownloadTest, ALargePageIsStreamedAndAnnouncedWithItsSize) {
  std::string page(100000, 'x');
  for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<char>('a' + i % 26);
  gw.Web().Serve("/big", page);
  const MSG m = FetchPage(u"http://pages.test/big");
  EXPECT_EQ(1, m.lParam);
  EXPECT_EQ(100000u, m.wParam);
  std::vector<BYTE> buffer(100000);
  ASSERT_EQ(1, t.ReadPageFile(buffer.data(), buffer.size()));
  EXPECT_EQ(page, std::string(buffer.begin(), buffer.end()));
  EXPECT_EQ(0, t.ReadPageFile(buffer.data(), 99999));
}

// The session id and the other client headers go to the service's page
// host only: a page another host serves is fetched without them.
TEST_F(DownloadTest, ClientHeadersNeverGoToAnotherHost) {
  ASSERT_NO_FATAL_FAILURE(LogInOverHttp("SID-7"));
  elsewhere.Serve("/page", "theirs");
  const MSG m = FetchPage(u"http://elsewhere.test/page", u"q=1");
  EXPECT_EQ(1, m.lParam);
  const auto requests = elsewhere.Requests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_TRUE(ClientHeaders(requests[0]).empty());
  for (const auto& [name, value] : requests[0].headers) EXPECT_EQ(std::string::npos, value.find("SID-7")) << name;
  EXPECT_EQ("q=1", requests[0].body);

  // The page host in another case is still the page host.
  gw.Web().Serve("/p", "ours");
  FetchPage(u"http://PAGES.test/p");
  EXPECT_EQ(6u, ClientHeaders(Pages().back()).size());
}

// A failing page host fails that request alone: no file, lParam 0, and the
// gateway session goes on.
TEST_F(DownloadTest, FailingPageHostFailsOnlyThatRequest) {
  ASSERT_NO_FATAL_FAILURE(LogInOverHttp());
  gw.Web().Serve("/page", "content");
  struct Case {
    const char* name;
    const char16_t* address;
    HttpFault fault;
  };
  for (const Case& c :
       {Case{"302", u"http://pages.test/page", HttpFault::kRedirect},
        Case{"404", u"http://pages.test/page", HttpFault::kNotFound},
        Case{"reset", u"http://pages.test/page", HttpFault::kReset},
        Case{"not resolved", u"http://nowhere.test/page", HttpFault::kNone},
        Case{"no path", u"http://pages.test", HttpFault::kNone}, Case{"too short", u"http://", HttpFault::kNone},
        Case{"bad host", u"http://pa ges.test/page", HttpFault::kNone}}) {
    SCOPED_TRACE(c.name);
    gw.Web().SetFault(c.fault);
    const MSG m = FetchPage(c.address);
    EXPECT_EQ(0, m.lParam);
    EXPECT_EQ(0u, m.wParam);
    EXPECT_FALSE(Exists(downloads::kPageFile));
    EXPECT_TRUE(elsewhere.Requests().empty());  // a redirect is not followed
    gw.Web().SetFault(HttpFault::kNone);
    ASSERT_NO_FATAL_FAILURE(ExpectSessionUp());
  }
}

TEST_F(DownloadTest, PageResetInTheBodyFailsAndTheSessionGoesOn) {
  ASSERT_NO_FATAL_FAILURE(LogInOverHttp());
  gw.Web().Serve("/page", std::string(5000, 'p'));
  gw.Web().SetFaultPrefix(100);
  gw.Web().SetFault(HttpFault::kResetInBody);
  const MSG m = FetchPage(u"http://pages.test/page");
  EXPECT_EQ(0, m.lParam);
  gw.Web().SetFault(HttpFault::kNone);
  ASSERT_NO_FATAL_FAILURE(ExpectSessionUp());
}

// A body that stops coming fails its request when the client's receive
// time-out passes on the platform clock.
TEST_F(DownloadTest, StalledPageTimesOutInVirtualTime) {
  ASSERT_NO_FATAL_FAILURE(LogInOverHttp());
  gw.Web().Serve("/slow", std::string(5000, 's'));
  gw.Web().SetFaultPrefix(100);
  gw.Web().SetFault(HttpFault::kStallBody);
  ASSERT_EQ(SendResult::kQueued, t.QueuePageFetch(viewer, PKT_FETCH_PAGE, u"http://pages.test/slow", nullptr));
  ASSERT_TRUE(gw.Web().WaitForStall());
  ASSERT_TRUE(clock->AdvanceShortOfDeadlines(1));  // the stalled read looked again and waits on
  Pump();
  EXPECT_TRUE(Seen(viewer, WM_PAGE_DOWNLOADED).empty());
  ASSERT_TRUE(AdvanceUntil([&] { return !Seen(viewer, WM_PAGE_DOWNLOADED).empty(); }, 30000));
  EXPECT_EQ(0, Seen(viewer, WM_PAGE_DOWNLOADED)[0].lParam);
  gw.Web().ReleaseStalled();
  gw.Web().SetFault(HttpFault::kNone);
  ASSERT_NO_FATAL_FAILURE(ExpectSessionUp());
}

TEST_F(DownloadTest, AStalledPageDoesNotHoldUpTheNextRequest) {
  // A page host that stops sending must not freeze the screen that queues
  // the next page (the user followed another link) or asks for an image.
  ASSERT_NO_FATAL_FAILURE(LogInOverHttp());
  gw.Web().Serve("/slow", std::string(5000, 's'));
  gw.Web().Serve("/two", "page two");
  gw.Web().SetFaultPrefix(100);
  gw.Web().SetFault(HttpFault::kStallBody);
  ASSERT_EQ(SendResult::kQueued, t.QueuePageFetch(viewer, PKT_FETCH_PAGE, u"http://pages.test/slow", nullptr));
  ASSERT_TRUE(gw.Web().WaitForStall());
  ASSERT_TRUE(clock->AdvanceShortOfDeadlines(1));  // the stalled read looked again and waits on
  Pump();
  auto queued = std::async(std::launch::async, [&] {
    const CString image = t.PopDownloadedImage();
    return static_cast<int>(t.QueuePageFetch(viewer, PKT_FETCH_PAGE, u"http://pages.test/two", nullptr) ==
                            SendResult::kQueued) +
           image.GetLength();
  });
  const bool prompt = queued.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  gw.Web().SetFault(HttpFault::kNone);
  gw.Web().ReleaseStalled();  // lets a blocked call finish either way
  EXPECT_TRUE(prompt);
  EXPECT_EQ(1, queued.get());
  ASSERT_TRUE(WaitFor(viewer, WM_PAGE_DOWNLOADED, 2));
  EXPECT_EQ("page two", Contents(downloads::kPageFile));
}

TEST_F(DownloadTest, PageOverTheLimitIsCutOffAndReported) {
  t.SetDownloadLimits(1000, 500);
  gw.Web().Serve("/huge", std::string(50000, 'h'));
  const MSG m = FetchPage(u"http://pages.test/huge");
  EXPECT_EQ(0, m.lParam);
  EXPECT_EQ(1000u, m.wParam);
  EXPECT_EQ(1000u, Contents(downloads::kPageFile).size());

  gw.Web().Serve("/fits", std::string(1000, 'f'));
  EXPECT_EQ(1, FetchPage(u"http://pages.test/fits").lParam);
}

TEST_F(DownloadTest, ImagesArriveInOrderUnderNamesOfOurOwn) {
  ASSERT_NO_FATAL_FAILURE(LogInOverHttp());
  gw.Web().Serve("/img/a.gif", "GIF-A", "image/gif");
  gw.Web().Serve("/b.jpeg", "JPEG-B", "image/jpeg");
  gw.Web().Serve("/c", "PNG-C", "image/png");
  gw.Web().Serve("/..%2F..%2Fevil.jpg", "JPG-D", "image/jpeg");
  // All four queued before any is answered; each answers in order.
  ASSERT_EQ(SendResult::kQueued, t.QueueImageFetch(viewer, u"http://pages.test/img/a.gif?size=big"));
  ASSERT_EQ(SendResult::kQueued, t.QueueImageFetch(viewer, u"http://pages.test/b.jpeg"));
  ASSERT_EQ(SendResult::kQueued, t.QueueImageFetch(viewer, u"http://pages.test/c"));
  ASSERT_EQ(SendResult::kQueued, t.QueueImageFetch(viewer, u"http://pages.test/..%2F..%2Fevil.jpg"));
  ASSERT_TRUE(WaitFor(viewer, WM_IMAGE_DOWNLOADED, 4));
  for (const MSG& m : Seen(viewer, WM_IMAGE_DOWNLOADED)) {
    EXPECT_EQ(1, m.lParam);
    EXPECT_EQ(0u, m.wParam);
  }
  const std::vector<std::pair<std::u16string, std::string>> expected = {{u"..\\windows\\1.gif", "GIF-A"},
                                                                        {u"..\\windows\\2.jpeg", "JPEG-B"},
                                                                        {u"..\\windows\\3.png", "PNG-C"},
                                                                        {u"..\\windows\\4.jpg", "JPG-D"}};
  for (const auto& [path, content] : expected) {
    const CString popped = t.PopDownloadedImage();
    EXPECT_EQ(CString(path), popped);
    EXPECT_EQ(content, Contents(popped));
  }
  EXPECT_TRUE(t.PopDownloadedImage().IsEmpty());
  // Images get no client headers, even from the page host.
  for (const auto& r : Pages()) EXPECT_TRUE(ClientHeaders(r).empty()) << r.target;
}

TEST_F(DownloadTest, FailedImagesLeaveNoFileAndTheSessionUp) {
  ASSERT_NO_FATAL_FAILURE(LogInOverHttp());
  t.SetDownloadLimits(1000, 500);
  gw.Web().Serve("/big.gif", std::string(600, 'g'));
  gw.Web().Serve("/ok.gif", "fine");
  EXPECT_EQ(0, FetchImage(u"http://pages.test/big.gif").lParam);      // over the limit
  EXPECT_EQ(0, FetchImage(u"http://nowhere.test/x.gif").lParam);      // not resolved
  EXPECT_EQ(0, FetchImage(u"http://pages.test/missing.gif").lParam);  // 404
  EXPECT_TRUE(t.PopDownloadedImage().IsEmpty());
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(RealPath(u"..\\windows\\"))) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(0u, files);
  ASSERT_NO_FATAL_FAILURE(ExpectSessionUp());
  EXPECT_EQ(1, FetchImage(u"http://pages.test/ok.gif").lParam);
  EXPECT_FALSE(t.PopDownloadedImage().IsEmpty());
}

TEST_F(DownloadTest, ClearDownloadedImagesEmptiesTheList) {
  gw.Web().Serve("/a.png", "A");
  FetchImage(u"http://pages.test/a.png");
  FetchImage(u"http://pages.test/a.png");
  t.ClearDownloadedImages();
  EXPECT_TRUE(t.PopDownloadedImage().IsEmpty());
}

// Over TCP the reply wait is outside the transport lock, so requests can be
// queued while one waits: a new page request drops the page and image
// requests still waiting, and only it is fetched.
TEST_F(DownloadTest, NewPageRequestDropsWaitingPageAndImageRequests) {
  t.SetMode(TRANSPORT_TCP);
  ASSERT_TRUE(Connect());
  gw.Web().Serve("/one", "page one");
  gw.Web().Serve("/two", "page two");
  gw.Web().Serve("/i.gif", "image");
  gw.Script(PKT_ADD_GROUP, {});  // holds the send thread in its reply wait
  ASSERT_EQ(SendResult::kQueued, t.SendPacket(Packet(PKT_ADD_GROUP, screen)));
  ASSERT_TRUE(gw.WaitForRequest(PKT_ADD_GROUP));
  ASSERT_EQ(SendResult::kQueued, t.QueuePageFetch(viewer, PKT_FETCH_PAGE, u"http://pages.test/one", nullptr));
  ASSERT_EQ(SendResult::kQueued, t.QueueImageFetch(viewer, u"http://pages.test/i.gif"));
  ASSERT_EQ(SendResult::kQueued, t.QueueImageFetch(viewer, u"http://pages.test/i.gif"));
  ASSERT_EQ(SendResult::kQueued, t.QueuePageFetch(viewer, PKT_FETCH_PAGE, u"http://pages.test/two", nullptr));
  EXPECT_EQ(1u, t.OutgoingCount());

  ASSERT_TRUE(gw.SendUnsolicited(Packet(PKT_OK, nullptr, 1)));  // ends the wait
  ASSERT_TRUE(WaitFor(viewer, WM_PAGE_DOWNLOADED));
  Pump();  // the queue is empty: nothing else is coming
  EXPECT_EQ(1u, Seen(viewer, WM_PAGE_DOWNLOADED).size());
  EXPECT_EQ(1, Seen(viewer, WM_PAGE_DOWNLOADED)[0].lParam);
  EXPECT_TRUE(Seen(viewer, WM_IMAGE_DOWNLOADED).empty());
  const auto requests = Pages();
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("/two", requests[0].target);
  EXPECT_EQ("page two", Contents(downloads::kPageFile));
}

// In TCP mode too, a host that does not resolve or resets leaves the
// gateway connection open.
TEST_F(DownloadTest, OverTcpAFailingPageHostLeavesTheConnectionOpen) {
  t.SetMode(TRANSPORT_TCP);
  ASSERT_NO_FATAL_FAILURE(LogIn());
  gw.Web().Serve("/page", "content");
  EXPECT_EQ(0, FetchPage(u"http://nowhere.test/page").lParam);
  gw.Web().SetFault(HttpFault::kReset);
  EXPECT_EQ(0, FetchPage(u"http://pages.test/page").lParam);
  gw.Web().SetFault(HttpFault::kNone);
  ASSERT_TRUE(RoundTrip(screen));  // whatever the failures set off has happened
  EXPECT_FALSE(t.IsClosed());
  EXPECT_TRUE(gw.Connected());
  ASSERT_NO_FATAL_FAILURE(ExpectSessionUp());
}

}  // namespace

namespace {

// A web host that answers the head of one request at once and then sends
// the body only when the test says so, a few bytes at a time.
class TricklingHost {
 public:
  TricklingHost() {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_, 4);
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      const int c = ::accept(listen_, nullptr, nullptr);
      if (c < 0) return;
      std::string request;
      char buffer[1024];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
      ::send(c, head.data(), head.size(), MSG_NOSIGNAL);
      client_ = c;
    });
  }
  ~TricklingHost() {
    ::shutdown(listen_, SHUT_RDWR);
    thread_.join();
    if (client_ >= 0) ::close(client_);
    ::close(listen_);
  }
  std::uint16_t Port() const { return port_; }
  bool Answered() const { return client_.load() >= 0; }
  void Send(const std::string& bytes) { ::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

 private:
  int listen_ = -1;
  std::atomic<int> client_{-1};
  std::uint16_t port_ = 0;
  std::thread thread_;
};

// A host that sends a byte well within every idle time-out still cannot
// hold a download past its deadline (virtual time).
TEST_F(DownloadTest, ATricklingHostCannotHoldADownloadForEver) {
  ASSERT_NO_FATAL_FAILURE(LogInOverHttp());
  struct Case {
    const char* what;
    UINT message;
    DWORD deadlineMs;
  } cases[] = {{"page", WM_PAGE_DOWNLOADED, CTransport::kPageDeadlineMs},
               {"image", WM_IMAGE_DOWNLOADED, CTransport::kImageDeadlineMs}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TricklingHost host;
    NetResolverMap("trickle.test", 80, host.Port());
    if (c.message == WM_PAGE_DOWNLOADED) {
      ASSERT_EQ(SendResult::kQueued, t.QueuePageFetch(viewer, PKT_FETCH_PAGE, u"http://trickle.test/p", nullptr));
    } else {
      ASSERT_EQ(SendResult::kQueued, t.QueueImageFetch(viewer, u"http://trickle.test/i.gif"));
    }
    ASSERT_TRUE(PollUntil([&] { return host.Answered(); }));
    constexpr DWORD kStepMs = 10000;  // a third of the idle time-out
    int steps = 0;
    while (Seen(viewer, c.message).empty() && steps < 20) {
      ++steps;
      clock->Advance(kStepMs);
      host.Send("x");
      PollUntil(
          [&] {
            Pump();
            return !Seen(viewer, c.message).empty();
          },
          300);
    }
    ASSERT_EQ(Seen(viewer, c.message).size(), 1u);
    EXPECT_EQ(0, Seen(viewer, c.message)[0].lParam);
    // Not before its deadline, and soon after it.
    EXPECT_GT(static_cast<DWORD>(steps) * kStepMs, c.deadlineMs);
    EXPECT_LE(static_cast<DWORD>(steps) * kStepMs, c.deadlineMs + kStepMs);
  }
  ASSERT_NO_FATAL_FAILURE(ExpectSessionUp());
}

// Downloads run beside the gateway's requests: a page host that stalls
// holds up neither a request nor its reply, and a new page request still
// drops the image requests waiting behind the stalled page.
TEST_F(DownloadTest, AStalledDownloadHoldsUpNoGatewayRequest) {
  ASSERT_NO_FATAL_FAILURE(LogInOverHttp());
  gw.Web().Serve("/slow", std::string(5000, 's'));
  gw.Web().Serve("/two", "page two");
  gw.Web().Serve("/i.gif", "image");
  gw.Web().SetFaultPrefix(100);
  gw.Web().SetFault(HttpFault::kStallBody);
  ASSERT_EQ(SendResult::kQueued, t.QueuePageFetch(viewer, PKT_FETCH_PAGE, u"http://pages.test/slow", nullptr));
  ASSERT_TRUE(gw.Web().WaitForStall());
  ASSERT_NO_FATAL_FAILURE(ExpectSessionUp());
  ASSERT_EQ(SendResult::kQueued, t.QueueImageFetch(viewer, u"http://pages.test/i.gif"));
  ASSERT_EQ(SendResult::kQueued, t.QueuePageFetch(viewer, PKT_FETCH_PAGE, u"http://pages.test/two", nullptr));
  Routed();
  gw.Web().SetFault(HttpFault::kNone);
  gw.Web().ReleaseStalled();
  ASSERT_TRUE(WaitFor(viewer, WM_PAGE_DOWNLOADED, 2));
  Routed();
  EXPECT_TRUE(Seen(viewer, WM_IMAGE_DOWNLOADED).empty());
  std::vector<std::string> targets;
  for (const auto& r : Pages()) targets.push_back(r.target);
  EXPECT_EQ(targets, (std::vector<std::string>{"/slow", "/two"}));
  EXPECT_EQ("page two", Contents(downloads::kPageFile));
}

// Nothing sets the page host setting: the service's page hosts are the
// hosts of the addresses the gateway itself hands out (its answer to a page
// address request, its menu entries). A host a page names on its own never
// gets the client's headers.
TEST_F(DownloadTest, TheGatewaysAddressesNameThePageHosts) {
  t.SetPageHost(u"");
  ASSERT_NO_FATAL_FAILURE(LogInOverHttp("SID-7"));
  gw.Web().Serve("/p", "ours");
  elsewhere.Serve("/e", "theirs");
  EXPECT_EQ(1, FetchPage(u"http://pages.test/p").lParam);
  EXPECT_TRUE(ClientHeaders(Pages().back()).empty());

  CPacket ok = Packet(PKT_OK);
  CPacketField address;
  address.InitString(1, u"http://PAGES.test/profile?u=1");
  ok.AddField(address);
  gw.Script(PKT_GET_PAGE_URL, {{ok}});
  const std::size_t before = Seen(screen, WM_PACKET_ARRIVED).size();
  ASSERT_EQ(SendResult::kQueued, t.SendPacket(Packet(PKT_GET_PAGE_URL, screen)));
  ASSERT_TRUE(WaitFor(screen, WM_PACKET_ARRIVED, before + 1));
  EXPECT_TRUE(t.IsPageHost(u"pages.test"));

  EXPECT_EQ(1, FetchPage(u"http://pages.test/p").lParam);
  EXPECT_EQ(ClientHeaders(Pages().back()).size(), kClientHeaders.size());
  EXPECT_EQ(1, FetchPage(u"http://elsewhere.test/e").lParam);
  EXPECT_TRUE(ClientHeaders(elsewhere.Requests().back()).empty());

  // A menu entry's address (the main dialog notes it) and nothing else.
  t.AddPageHostOf(u"ftp://elsewhere.test/menu");
  t.AddPageHostOf(u"http://elsewhere.test");
  EXPECT_FALSE(t.IsPageHost(u"elsewhere.test"));
  t.AddPageHostOf(u"http://elsewhere.test/menu");
  EXPECT_EQ(1, FetchPage(u"http://elsewhere.test/e").lParam);
  EXPECT_EQ(ClientHeaders(elsewhere.Requests().back()).size(), kClientHeaders.size());
}

}  // namespace
