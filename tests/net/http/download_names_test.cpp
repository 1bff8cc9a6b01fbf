// Address splitting, image extensions, session id characters and the page
// host setting.

#include <gtest/gtest.h>

#include "net/downloads.h"
#include "store/settings_store.h"
#include "support/temp_device_root.h"

namespace {

// Small text helpers for downloads are checked with tables of inputs, followed by the stored host
// settings. SplitAddress and ImageExtension interpret an address, ImageFilePath builds a local
// name from a number, and the character and host checks answer yes or no. These need no setup. The
// settings test does, because it writes values and reads them back, so it works under a temporary
// device root.
TEST(SplitAddress, HostRunsToTheFirstSlashAndTheRestIsTheObject) {
  struct Case {
    const char16_t* address;
    bool ok;
    const char16_t* host;
    const char16_t* object;
  };
  for (const Case& c :
       {Case{u"http://h.test/a/b/c.html?x=1", true, u"h.test", u"a/b/c.html?x=1"},
        Case{u"http://h.test/", true, u"h.test", u""}, Case{u"HTTP://h.test/x", true, u"h.test", u"x"},
        Case{u"http://h.test", false, u"", u""}, Case{u"http://", false, u"", u""}, Case{u"http://x", false, u"", u""},
        Case{u"http:///x", false, u"", u""}, Case{u"", false, u"", u""}}) {
    SCOPED_TRACE(CString(c.address).ToUtf8());
    downloads::PageAddress a;
    ASSERT_EQ(c.ok, downloads::SplitAddress(c.address, &a));
    // After a refusal the host and object are not looked at, so nothing is promised about their
    // contents.
    if (!c.ok) continue;
    EXPECT_EQ(CString(c.host), a.host);
    EXPECT_EQ(CString(c.object), a.object);
  }
  // A host longer than 259 characters is refused; 259 is kept.
  downloads::PageAddress a;
  EXPECT_TRUE(downloads::SplitAddress(u"http://" + CString(u'h', 259) + u"/x", &a));
  EXPECT_FALSE(downloads::SplitAddress(u"http://" + CString(u'h', 260) + u"/x", &a));
}

TEST(ImageExtension, FirstKnownExtensionAfterTheFirstPiece) {
  struct Case {
    const char* address;
    const char16_t* extension;
  };
  for (const Case& c :
       {Case{"http://h/a.gif?x=1", u".gif"}, Case{"http://h/a.jpeg", u".jpeg"}, Case{"http://h/a.jpg", u".jpg"},
        Case{"http://h/a.png", u".png"}, Case{"http://h/a", u".png"}, Case{"http://h/a.bmp", u".png"},
        // ".jpeg" is looked for before ".jpg" within a piece
        Case{"http://h/a.jpg.jpeg", u".jpeg"},
        // pieces are tested in order: the folder wins over the file
        Case{"http://h/x.gif/y.png", u".gif"}, Case{"http://h/show?img=a.jpg", u".jpg"},
        // the first piece (the scheme) never counts
        Case{".gif://h/a", u".png"}, Case{"", u".png"}}) {
    SCOPED_TRACE(c.address);
    // Views compare the characters. Two plain char16_t pointers would be compared by address.
    EXPECT_EQ(std::u16string_view(c.extension), std::u16string_view(downloads::ImageExtension(c.address)));
  }
}

TEST(ImageFilePath, NumberAndExtensionOnly) {
  EXPECT_EQ(CString(u"..\\windows\\17.gif"), downloads::ImageFilePath(17, u".gif"));
}

TEST(PathSegmentText, OnlyCharactersAPathSegmentTakesAsTheyAre) {
  EXPECT_TRUE(downloads::IsPathSegmentText(""));
  // An empty text passes too, so a caller that needs a session id must test for that itself.
  EXPECT_TRUE(downloads::IsPathSegmentText("Az09-._~!$&'()*+,;=:@"));
  // The bad character stands after "ok", so a check of the first character alone would not pass.
  // The percent sign is refused as well, which means that text already escaped is not accepted.
  for (const char* bad : {"/", "%", " ", "?", "#", "\\", "\r", "\n", "\x7f", "\xC3\xA9", "\"", "<", "[", "`"}) {
    // The cast keeps bytes above 0x7f positive in the message: 0xC3 is shown as 195.
    EXPECT_FALSE(downloads::IsPathSegmentText(std::string("ok") + bad)) << int(static_cast<unsigned char>(bad[0]));
  }
}

TEST(SameHost, IgnoresAsciiCaseOnly) {
  EXPECT_TRUE(downloads::SameHost(u"Pages.Test", u"pages.test"));
  // The whole host must match. A host that merely begins with the page host is a different one.
  EXPECT_FALSE(downloads::SameHost(u"pages.test.evil", u"pages.test"));
  EXPECT_FALSE(downloads::SameHost(u"", u"pages.test"));
}

TEST(PageHostSetting, DefaultsToTheGatewayHostAndCanBeSet) {
  test_support::TempDeviceRoot root;
  // No page host has been written yet, so ConfiguredPageHost falls back to the gateway host. The
  // checks must come before WritePageHost, which ends that fallback.
  WriteServerAndPort(u"gw.example", u"25");
  EXPECT_EQ(CString(u"gw.example"), downloads::ConfiguredPageHost());
  EXPECT_EQ(CString(u"gw.example"), downloads::ConfiguredGatewayHost());
  // WritePageHost returns 0 for success, unlike the downloader's Serve, where 0 means failure.
  EXPECT_EQ(0, WritePageHost(u"wap.example"));
  EXPECT_EQ(CString(u"wap.example"), ReadPageHost());
  EXPECT_EQ(CString(u"wap.example"), downloads::ConfiguredPageHost());
}

}  // namespace
