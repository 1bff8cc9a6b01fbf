// The downloader on its own, over a scripted HTTP link: the one bounded
// download-to-file routine, and what a page or an image request sends,
// writes and announces. No socket and no server.

#include "net/downloader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/message.h"
#include "core/window.h"
#include "net/downloads.h"
#include "net/http_link.h"
#include "net/packet_types.h"
#include "net/transport_messages.h"
#include "support/scripted_http_link.h"
#include "support/temp_device_root.h"

namespace {

using test_support::ScriptedReply;

// Download requests are run against scripted replies, and the resulting files, window messages and
// recorded requests are inspected. DownloadToFileTest drives the bounded copy loop directly, with
// its own file and buffer. DownloaderTest goes through Serve, or through Queue and the worker
// thread, and looks at what was posted to a viewer window. Both fixtures use a virtual clock and a
// temporary device root, so time moves when a test advances it and files land in a scratch folder.
// Replies must be scripted before the request that uses them.
std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Device paths such as "..\\windows\\1.gif" do not exist on the host as written. MapPath turns
// them into a path below the temporary root, so a fixture's TempDeviceRoot must be alive when this
// is called.
std::filesystem::path RealPath(const CString& devicePath) {
  std::filesystem::path path;
  device_root::MapPath(devicePath.view(), &path);
  return path;
}

class DownloadToFileTest : public ::testing::Test {
 protected:
  // Runs the routine over a request answering `reply`.
  DownloadOutcome Run(ScriptedReply reply, const DownloadBounds& bounds) {
    // One reply is scripted per run and used up by the Open below it. Send comes before the copy,
    // since the body can be read once the request is answered.
    link.Script({std::move(reply)});
    auto request = link.Open(u"host", 80, u"GET", u"x");
    EXPECT_TRUE(request && request->Send(nullptr, 0));
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // DownloadToFile gets a bare pointer without a length and relies on bounds.readBytes, so the
    // buffer must have at least that size.
    std::vector<BYTE> buffer(bounds.readBytes);
    const DownloadOutcome out = DownloadToFile(*request, file, buffer.data(), bounds);
    // The callers read the file by path after this returns. Closing it first writes out what stdio
    // still holds in its buffer.
    std::fclose(file);
    return out;
  }

  core::ScopedVirtualClock clock;
  test_support::TempDeviceRoot root;
  test_support::ScriptedHttpLink link;
  // The path is built from root, so root has to stay declared above it: members are initialised in
  // the order of declaration.
  std::filesystem::path path = root.path() / "body";
};

TEST_F(DownloadToFileTest, EndsAsTheBodyAndTheBoundsSay) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    bool failsAtEnd;
    std::size_t maxBytes;
    DownloadEnd end;
    std::string kept;
  };
  // The limit is inclusive. Eight bytes with a limit of 8 are complete, and a ninth gives
  // kTooLarge with eight kept. With reads of 4 bytes and a limit of 3, the first read brings
  // "abcd", of which "abc" is written. A limit of 0 with one byte waiting keeps nothing and is too
  // large, while an empty body is complete.
  const std::vector<Case> cases = {
      {"whole body in several reads", {"abc", "defg", "h"}, false, 100, DownloadEnd::kComplete, "abcdefgh"},
      {"exactly the limit", {"abcd", "efgh"}, false, 8, DownloadEnd::kComplete, "abcdefgh"},
      {"one byte over the limit keeps the limit", {"abcd", "efghi"}, false, 8, DownloadEnd::kTooLarge, "abcdefgh"},
      {"a read larger than the rest of the room", {"abcdefghij"}, false, 3, DownloadEnd::kTooLarge, "abc"},
      {"a failing read keeps what came before", {"abc"}, true, 100, DownloadEnd::kReadFailed, "abc"},
      {"an empty body", {}, false, 100, DownloadEnd::kComplete, ""},
      {"nothing may be kept", {"a"}, false, 0, DownloadEnd::kTooLarge, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedReply reply;
    reply.chunks = c.chunks;
    reply.failsAtEnd = c.failsAtEnd;
    DownloadBounds bounds;
    bounds.readBytes = 4;  // chunks longer than a read are read in pieces
    bounds.maxBytes = c.maxBytes;
    bounds.startedMs = GetTickCount();
    const DownloadOutcome out = Run(reply, bounds);
    EXPECT_EQ(c.end, out.end);
    // The reported count is that of bytes written, not received: 8 for the nine-byte body that was
    // cut.
    EXPECT_EQ(c.kept.size(), out.written);
    EXPECT_EQ(c.kept, Read(path));
  }
}

TEST_F(DownloadToFileTest, AHostTricklingPastTheDeadlineIsCutOff) {
  ScriptedReply reply;
  reply.chunks = {"a", "b", "c", "d"};
  // Every read takes 10 s of the platform clock.
  link.OnRead([&] { clock.Advance(10000); });
  DownloadBounds bounds;
  // The deadline counts from startedMs. Reads end at 10,000, 20,000 and 30,000 ms, so "a" and "b"
  // are within 25,000 and the third read is past it. The clock is virtual, so no real time is
  // spent.
  bounds.deadlineMs = 25000;
  bounds.startedMs = GetTickCount();
  const DownloadOutcome out = Run(reply, bounds);
  EXPECT_EQ(DownloadEnd::kTimedOut, out.end);
  EXPECT_EQ("ab", Read(path));  // the read past the deadline is not written
}

class DownloaderTest : public ::testing::Test {
 protected:
  // The viewer is the window that requests name as their sender and to which results are posted.
  // The page host set here decides which addresses get the session headers.
  void SetUp() override {
    viewer = CreateWindowEx(0, nullptr, u"viewer", 0, 0, 0, 176, 180, nullptr, nullptr, nullptr, nullptr);
    downloader.SetHttpLink(&link);
    downloader.SetPageHost(u"pages.test");
  }
  void TearDown() override { DestroyWindow(viewer); }

  // Field 1 holds the address. The optional field 2 holds form data, and its presence turns the
  // request from a GET into a POST.
  CPacket Request(short type, const char16_t* address, const char16_t* form = nullptr) {
    CPacket p(type, viewer);
    CPacketField f;
    f.InitString(1, address);
    p.AddField(f);
    if (form) {
      f.InitString(2, form);
      p.AddField(f);
    }
    return p;
  }

  // The one message the request posted to the viewer.
  MSG Posted(UINT message) {
    // The queue is emptied completely, and messages of other kinds or for other windows are
    // dropped. If several match, the last one is returned, and if none does, the result is all
    // zeros. A test that expects two kinds of message cannot fetch them with two calls.
    MSG m{};
    MSG found{};
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.hwnd == viewer && m.message == message) found = m;
    }
    return found;
  }

  static ScriptedReply Body(std::vector<std::string> chunks) {
    ScriptedReply r;
    r.chunks = std::move(chunks);
    return r;
  }

  core::ScopedVirtualClock clock;
  test_support::TempDeviceRoot root;
  test_support::ScriptedHttpLink link;
  // The downloader holds a pointer to link, which is declared above it and so outlives it. The
  // session id comes from a function, here one with a fixed answer.
  Downloader downloader{[] { return CString(u"SID-9"); }};
  HWND viewer = nullptr;
};

TEST_F(DownloaderTest, PageRequestsSendTheirHeadersOnlyToThePageHost) {
  link.Script({Body({"<p>one</p>"}), Body({"<p>two</p>"})});
  EXPECT_EQ(1, downloader.Serve(Request(PKT_FETCH_PAGE, u"http://pages.test/a/b?c=1", u"k=v")));
  const MSG m = Posted(WM_PAGE_DOWNLOADED);
  EXPECT_EQ(1, m.lParam);
  // "<p>one</p>" has 10 characters: wParam carries the number of bytes kept, and lParam is 1 for
  // success.
  EXPECT_EQ(10u, m.wParam);
  EXPECT_EQ(1, downloader.Serve(Request(PKT_FETCH_PAGE, u"http://other.test/p")));

  const auto seen = link.Requests();
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ("POST", seen[0].verb);
  // The object is sent without the slash that ends the host, but with its query.
  EXPECT_EQ("a/b?c=1", seen[0].object);
  EXPECT_EQ("k=v", seen[0].body);
  // The comparison is of whole lists, so the order of the headers counts as well as their text.
  // The content type belongs to the form sent with this request.
  const std::vector<std::string> expected = {"zintu:3.05",
                                             "sid:SID-9",
                                             "sw:176",
                                             "sh:176",
                                             "ver:3.05",
                                             "User-Agent:j2me",
                                             "Content-Type:application/x-www-form-urlencoded"};
  EXPECT_EQ(expected, seen[0].headers);
  EXPECT_EQ("GET", seen[1].verb);
  EXPECT_TRUE(seen[1].headers.empty());  // another host: no session id
  // Pages share one file, so the second download has replaced the first, and PageSize follows the
  // latest one.
  EXPECT_EQ("<p>two</p>", Read(RealPath(downloads::kPageFile)));
  EXPECT_EQ(10u, downloader.PageSize());
}

TEST_F(DownloaderTest, FailedPagesAreAnnouncedWithWhatTheyKept) {
  // The first limit is for pages and the second for images. A page may have 6 bytes here, so
  // "first" with its 5 is stored whole.
  downloader.SetLimits(6, 100);
  link.Script({Body({"first"})});
  ASSERT_EQ(1, downloader.Serve(Request(PKT_FETCH_PAGE, u"http://pages.test/ok")));
  // The result is not needed. The call clears the message of the successful page, so the loop
  // starts with an empty queue.
  Posted(WM_PAGE_DOWNLOADED);

  ScriptedReply notFound = Body({"<html>404</html>"});
  notFound.ok = false;
  ScriptedReply cut = Body({"0123", "456789"});
  ScriptedReply noHost;
  noHost.opens = false;
  struct Case {
    const char* name;
    ScriptedReply reply;
    WPARAM bytes;
    std::string file;
  };
  // The order of the cases matters. The first two expect the earlier page to survive, and the
  // third overwrites it: "0123" fits, then two bytes of "456789" reach the limit of 6, leaving
  // "012345".
  for (const Case& c : {Case{"status other than 200: the last page stays", notFound, 0, "first"},
                        Case{"no connection: the last page stays", noHost, 0, "first"},
                        Case{"over the limit: cut there", cut, 6, "012345"}}) {
    SCOPED_TRACE(c.name);
    link.Script({c.reply});
    // Serve returns 0 on failure, but the viewer is still told, with lParam 0 and the number of
    // bytes kept, so it does not wait for a page that will not come.
    EXPECT_EQ(0, downloader.Serve(Request(PKT_FETCH_PAGE, u"http://pages.test/p")));
    const MSG m = Posted(WM_PAGE_DOWNLOADED);
    EXPECT_EQ(0, m.lParam);
    EXPECT_EQ(c.bytes, m.wParam);
    EXPECT_EQ(c.file, Read(RealPath(downloads::kPageFile)));
  }
  // An address without a host is refused before anything is opened.
  const std::size_t opened = link.Opened();
  EXPECT_EQ(0, downloader.Serve(Request(PKT_FETCH_PAGE, u"http://nohost")));
  EXPECT_EQ(opened, link.Opened());
}

TEST_F(DownloaderTest, ImagesGetOurNamesAndAFailedOneLeavesNoFile) {
  // Images may have 5 bytes here: "GIF8" with 4 fits, and "123456" with 6 does not.
  downloader.SetLimits(100, 5);
  ScriptedReply big = Body({"123456"});
  ScriptedReply broken = Body({"12"});
  broken.failsAtEnd = true;
  // Replies are handed out in the order of the requests, so these four must match the four calls
  // below.
  link.Script({Body({"GIF8"}), big, broken, Body({"PNG"})});
  EXPECT_EQ(1, downloader.Serve(Request(PKT_FETCH_IMAGE, u"http://pages.test/x/pic.gif?size=2")));
  EXPECT_EQ(0, downloader.Serve(Request(PKT_FETCH_IMAGE, u"http://pages.test/big.jpg")));
  EXPECT_EQ(0, downloader.Serve(Request(PKT_FETCH_IMAGE, u"http://pages.test/broken.jpeg")));
  EXPECT_EQ(1, downloader.Serve(Request(PKT_FETCH_IMAGE, u"http://pages.test/noext")));
  EXPECT_EQ(0, Posted(WM_IMAGE_DOWNLOADED).wParam);

  // Successful images come out oldest first. Their names use a running number that failed
  // downloads also take: requests 2 and 3 failed, so the second success is 4. An address without a
  // known extension gets ".png".
  const CString first = downloader.PopDownloadedImage();
  const CString second = downloader.PopDownloadedImage();
  EXPECT_EQ(CString(u"..\\windows\\1.gif"), first);
  EXPECT_EQ(CString(u"..\\windows\\4.png"), second);
  EXPECT_EQ("GIF8", Read(RealPath(first)));
  // An empty name means that no image is left to fetch.
  EXPECT_TRUE(downloader.PopDownloadedImage().IsEmpty());
  // A cut or broken image is removed, unlike a page, which keeps its first bytes.
  EXPECT_FALSE(std::filesystem::exists(RealPath(u"..\\windows\\2.jpg")));
  EXPECT_FALSE(std::filesystem::exists(RealPath(u"..\\windows\\3.jpeg")));
  for (const auto& r : link.Requests()) EXPECT_TRUE(r.headers.empty());  // images never get them
}

TEST_F(DownloaderTest, TheThreadServesInOrderAndDropsWhatANewPageReplaces) {
  // Not started: requests wait, and dropping them leaves none.
  downloader.Queue(Request(PKT_FETCH_IMAGE, u"http://pages.test/1.gif"));
  downloader.Queue(Request(PKT_FETCH_PAGE, u"http://pages.test/old"));
  // Queueing a page does not remove the image waiting before it. Both remain until DropWaiting is
  // called.
  EXPECT_EQ(2u, downloader.WaitingCount());
  downloader.DropWaiting();
  EXPECT_EQ(0u, downloader.WaitingCount());

  // Two replies are enough, because the two dropped requests never reach the link.
  link.Script({Body({"a"}), Body({"page"})});
  ASSERT_TRUE(downloader.Start());
  downloader.Queue(Request(PKT_FETCH_IMAGE, u"http://pages.test/2.gif"));
  downloader.Queue(Request(PKT_FETCH_PAGE, u"http://pages.test/new"));
  std::vector<UINT> order;
  // The time limit uses the real steady clock. The fixture's virtual clock stands still unless
  // advanced, and the worker thread needs real time. The 60 seconds are just a bound for a failing
  // run, since the loop ends at the second message.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (order.size() < 2 && std::chrono::steady_clock::now() < end) {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.hwnd == viewer) order.push_back(m.message);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The link is shared with the worker thread, so the thread is stopped before the recorded
  // requests are read.
  downloader.Stop();
  // Waiting requests are served in the order queued: the image is announced first, although a page
  // was queued behind it.
  EXPECT_EQ((std::vector<UINT>{WM_IMAGE_DOWNLOADED, WM_PAGE_DOWNLOADED}), order);
  ASSERT_EQ(2u, link.Requests().size());
  EXPECT_EQ("new", link.Requests()[1].object);
}

}  // namespace
