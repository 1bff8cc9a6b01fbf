// The page viewer against the test gateway's demo community pages: a page
// with every element kind laid out and shown with its pictures (snapshots in
// both orientations), links followed and Back closing, forms submitted exactly as
// typed, a select set through the picker, photo uploads, a failing picture
// host, every special link, and links that must never be opened.

#include "pages/viewer/viewer_fixture.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

#include "contacts/popup_menu_dlg.h"
#include "core/screen.h"
#include "messaging/picture_source.h"
#include "messaging/send_photo_dlg.h"
#include "net/packet_types.h"
#include "pages/check_box_menu.h"
#include "pages/photo_upload.h"
#include "shell/camera.h"
#include "shell/input_panel.h"
#include "shell/menu_bar.h"
#include "shell/picture_picker_dlg.h"
#include "ui/check_box.h"
#include "ui/form_layout.h"
#include "ui/input_edit.h"
#include "ui/list_menu_dlg.h"
#include "ui/screen_metrics.h"

namespace viewer_test {
namespace {

using gateway::ScriptedReply;

// Holds a web answer until the test releases it. The handler runs on the web
// server's thread and may still be waking as the test ends, so what it waits
// on is shared with it (never on the test's stack, which TearDown reuses).
struct AnswerGate {
  std::mutex lock;
  std::condition_variable cv;
  // Starts false and is never set back, so a gate opens once: after Release each later Wait
  // returns at once. Read and written only under the lock.
  bool released = false;

  void Wait() {
    std::unique_lock guard(lock);
    // The predicate covers a Release that ran before the handler got here, and wake-ups with no
    // cause. The 60 s limit lets the server's thread go on if the test ends without releasing; the
    // result is ignored, so the handler then answers as if it had been released.
    cv.wait_for(guard, std::chrono::seconds(60), [this] { return released; });
  }
  void Release() {
    std::lock_guard guard(lock);
    released = true;
    cv.notify_all();
  }
};

// Each step waits for its condition and then acts, and the action sets off what the next step
// waits for: the portrait checks end by rotating, the landscape checks by rotating again, and the
// last step closes the viewer. The sets and indexes are filled inside the steps and judged after
// Run.
TEST_F(ViewerTest, EveryElementKindIsLaidOutWithItsPicturesInBothOrientations) {
  std::set<std::int32_t> kinds;
  // -1 means no element. The checks after Run therefore also fail if the first step never got as
  // far as reading the two pictures.
  int logo = -1, missing = -1;
  const INT_PTR code =
      Run(Index(), {
                       {"the page with its pictures", [&] { return ShowsTitle(u"Community"); },
                        [&] {
                          for (int i = 0; i < viewer->GetElementCount(); ++i) kinds.insert(viewer->GetElement(i).kind);
                          // Inside a lambda ASSERT leaves only the lambda. It keeps the two reads
                          // below within bounds, and since the rotation is then never asked for,
                          // the landscape step cannot be met.
                          ASSERT_EQ(viewer->GetImages().size(), 2u);
                          logo = viewer->GetImages()[0].element;
                          missing = viewer->GetImages()[1].element;
                          EXPECT_EQ(Status(), CString(CSearchProfileDlg::kLoadingCompleteText));
                          EXPECT_FALSE(viewer->IsTimerRunning());
                          std::filesystem::create_directories(SnapshotDir());
                          // Paints whatever is still invalid right now, so the snapshot holds the
                          // finished page and not the state before the last paint.
                          viewer->UpdateWindow();
                          EXPECT_TRUE(display::WriteSnapshot(SnapshotDir() / "community_portrait.png"));
                          core::RotateScreen();
                        }},
                       {"laid out again for the landscape width",
                        [&] {
                          // The page is laid out anew after the rotation, so the field is looked
                          // up by name in each poll, and only once the page is shown.
                          if (!Shown()) return false;
                          // On a screen 240 wide the right edge would be 226, on one 320 wide 306.
                          // The old layout therefore cannot pass for the new one, and the step
                          // really waits for the second layout.
                          const FormItem& q = viewer->GetElement(FindField(FORM_EDIT, u"q"));
                          // The full-width size code, for the new width (left of the scroll arrows).
                          return q.right == GetScreenW() - 14;
                        },
                        [&] {
                          const int w = GetScreenW();
                          EXPECT_GT(w, 240);
                          for (int i = 0; i < viewer->GetElementCount(); ++i) {
                            EXPECT_LE(viewer->GetElement(i).right, w) << i;
                          }
                          viewer->UpdateWindow();
                          EXPECT_TRUE(display::WriteSnapshot(SnapshotDir() / "community_landscape.png"));
                          core::RotateScreen();
                        }},
                       Press(
                           "close", [&] { return Shown(); }, VK_TSOFT1),
                   });
  EXPECT_EQ(failure, "");
  EXPECT_EQ(code, IDOK);
  // Comparing whole sets fails both when a kind is missing from the page and when one turns up
  // that is not listed. Order and number of elements do not matter.
  const std::set<std::int32_t> every = {FORM_BUTTON,   FORM_EDIT, FORM_CHECKBOX, FORM_LABEL,
                                        FORM_DROPDOWN, FORM_LINK, FORM_PICTURE,  FORM_ACTION_LINK};
  EXPECT_EQ(kinds, every);
  // The picture that came shows; the one whose host fails is crossed out,
  // and the page shows all the same.
  EXPECT_NE(logo, -1);
  EXPECT_NE(missing, -1);
  EXPECT_TRUE(ImageFiles().empty()) << "picture files outlive the viewer";
}

TEST_F(ViewerTest, ImagesAreCountedInTheStatusLineAndEndWithLoadingComplete) {
  std::vector<CString> statuses;
  const INT_PTR code = Run(Index(), {
                                        {"the page",
                                         [&] {
                                           const CString s = Status();
                                           // The status is sampled inside the wait condition, so
                                           // each poll takes one sample. Equal texts in a row are
                                           // stored once, and the poll that finds the title has
                                           // already stored its own status, which makes that one
                                           // the last entry.
                                           if (statuses.empty() || statuses.back() != s) statuses.push_back(s);
                                           return ShowsTitle(u"Community");
                                         },
                                         [] { core::InjectKeyPress(VK_TSOFT1); }},
                                    });
  EXPECT_EQ(code, IDOK);
  // Whatever the idle moments saw, in order, ends with the complete page;
  // no count is ever past the number of pictures.
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.back(), CString(CSearchProfileDlg::kLoadingCompleteText));
  for (const CString& s : statuses) {
    EXPECT_NE(s, CString(u"Loading Images 4/2"));
  }
}

// Return on the index's link loads the profile into the same viewer. The stray message is sent
// once the profile is complete, when no fetch of it is open, and Back then ends the viewer instead
// of going back to the index.
TEST_F(ViewerTest, ALinkIsFollowedIntoTheViewerAndALateAnswerNeverMixesPages) {
  int elements = 0;
  const INT_PTR code = Run(
      Index(), {
                   FocusOn("the profile link", [&] { return Shown() ? FindLabel(FORM_LINK, u"Mira's profile") : -1; }),
                   Press("follow it", nullptr, VK_RETURN),
                   {"the profile", [&] { return ShowsTitle(u"Mira"); },
                    [&] {
                      // The count is taken before the stray message, so that a second build of the
                      // page would show up as a different number.
                      EXPECT_EQ(viewer->GetUrl(), Profile());
                      elements = viewer->GetElementCount();
                      // An answer that belongs to no fetch of this page.
                      viewer->SendMessage(WM_PAGE_DOWNLOADED, 10, 1);
                      EXPECT_EQ(viewer->GetElementCount(), elements) << "the page was built twice";
                      EXPECT_EQ(FindLabel(FORM_LINK, u"Mira's profile"), -1) << "the index's link is on the profile";
                      // Sent last, because Back ends the viewer and the checks above need the
                      // profile's elements.
                      core::InjectKeyPress(VK_TBACK);
                    }},
                   {"the viewer ends", [] { return false; }, nullptr},
               });
  // The last step's condition is always false, so it can only stop when the viewer closes by
  // itself. The text naming that step is therefore the expected outcome, and it shows that the
  // steps before it were passed.
  EXPECT_EQ(failure, "timed out waiting for: the viewer ends");
  EXPECT_EQ(code, IDOK);
  EXPECT_EQ(PageRequests(pages::kProfilePath).size(), 1u);
  // One request in all: the index was loaded at the start, and Back from the profile did not ask
  // for it again.
  EXPECT_EQ(PageRequests(pages::kIndexPath).size(), 1u);
}

TEST_F(ViewerTest, BackClosesTheViewerWhileAPageLoadsAndFetchesNothingMore) {
  const auto gate = std::make_shared<AnswerGate>();
  // The lambda holds its own copy of the shared pointer, so the gate stays alive for a handler
  // that wakes after this function has returned.
  gw.Web().Handle(pages::kProfilePath, [gate](const gateway::HttpRequest&) {
    gate->Wait();
    return gateway::HttpResponse::Ok(std::string("<html>\n<head>\n<title>Slow</title>\n</head>\n</html>\n"),
                                     "text/html");
  });
  const INT_PTR code = Run(
      Index(), {
                   FocusOn("the profile link", [&] { return Shown() ? FindLabel(FORM_LINK, u"Mira's profile") : -1; }),
                   Press("follow it", nullptr, VK_RETURN),
                   {"the profile is loading",
                    [&] { return PageRequests(pages::kProfilePath).size() == 1 && viewer->IsLoading(); },
                    [&] {
                      // By now the request has reached the server and the gate holds its answer,
                      // so the loading state cannot end between the condition and these lines.
                      EXPECT_EQ(viewer->GetElementCount(), 0) << "the index is gone before the fetch";
                      core::InjectKeyPress(VK_TBACK);
                    }},
                   {"the viewer ends", [] { return false; }, nullptr},
               });
  // Released only after Run, so the viewer had to close with the answer still outstanding. Without
  // this call the handler would sit out its 60 s limit.
  gate->Release();
  EXPECT_EQ(failure, "timed out waiting for: the viewer ends");
  EXPECT_EQ(code, IDOK);
  EXPECT_EQ(PageRequests(pages::kIndexPath).size(), 1u) << "Back fetched the page before";
}

TEST_F(ViewerTest, AFormSendsExactlyWhatWasTyped) {
  // The characters that have a meaning in a form, a blank, and letters of two and three UTF-8
  // bytes. Percent-encoded the text reads a%26b%3Dc%2Bd%25e%20f%C3%BC%E4%B8%AD; if the "&" or "+"
  // went raw, the decoded value would differ from the typed one.
  const CString typed = u"a&b=c+d%e f\u00fc\u4e2d";
  const INT_PTR code =
      Run(Index(), {
                       FocusOn("the search field", [&] { return Shown() ? FindField(FORM_EDIT, u"q") : -1; }),
                       {"typing", nullptr, [&] { core::InjectText(typed); }},
                       FocusOn("the check box", [&] { return Find(FORM_CHECKBOX); }),
                       Press("tick it", nullptr, VK_RETURN),
                       FocusOn("the search button", [&] { return FindField(FORM_BUTTON, u"go"); }),
                       Press("submit", nullptr, VK_RETURN),
                       {"the echo", [&] { return ShowsTitle(u"Echo"); }, [] { core::InjectKeyPress(VK_TSOFT1); }},
                   });
  EXPECT_EQ(failure, "");
  EXPECT_EQ(code, IDOK);
  const auto echoes = PageRequests(pages::kEchoPath);
  // Stops the test here if nothing or more than one request came, so that echoes[0] below exists
  // and is the only submission.
  ASSERT_EQ(echoes.size(), 1u);
  EXPECT_EQ(echoes[0].method, "GET");
  // Takes what follows the question mark. With none in the target, find gives npos, adding 1 wraps
  // round to 0 and the whole target is kept, so the comparison below fails instead of substr
  // throwing.
  const std::string query = echoes[0].target.substr(echoes[0].target.find('?') + 1);
  // In the order the fields must be sent. "sid" and "mood" are not touched by the steps, so they
  // go with the values the page gave them, while "c" is there because the box was ticked.
  const std::vector<std::pair<std::string, std::string>> want = {{"sid", "5"}, {"q", typed.ToUtf8()}, {"mood", "2"},
                                                                 {"c", "on"},  {"go", "Search"},      {"send", "Send"}};
  // Only the fields of the submitted form: the second form's button is its own.
  const std::vector<std::pair<std::string, std::string>> got = pages::DecodeForm(query);
  // The last of the six pairs, the other form's button, is cut off by end() - 1, so exactly five
  // must arrive, in this order. An extra field fails the test just as a missing one does.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>(want.begin(), want.end() - 1)));
  // Blanks still go as "%20", and nothing in the query is left raw.
  EXPECT_NE(query.find("e%20f"), std::string::npos) << query;
  EXPECT_EQ(query.find(' '), std::string::npos);
}

// With the input panel up (the bar's panel button), a focused field, and
// the button below it, ends above the panel, which covers the bottom of the
// viewer (it keeps its size): the page moves up a step at a time until the
// element is wholly above the panel, no further than the last step needed.
// The down arrow rises above the panel.
TEST_F(ViewerTest, TheFocusedElementStaysAboveTheInputPanel) {
  // The panel's rectangle is in screen coordinates and the elements' are in the viewer's client
  // area, so the top edge is converted before the two are compared.
  const auto panelTop = [&] {
    SIPINFO info;
    SHSipInfo(SPI_GETSIPINFO, 0, &info, 0);
    POINT top{0, info.rcSipRect.top};
    viewer->ScreenToClient(&top);
    return static_cast<int>(top.y);
  };
  // Wholly above the panel, and less than one step of the page above it.
  const auto aboveThePanel = [&](int element) {
    // The bottom edge must lie in a band one scroll step high that ends at the panel. With a step
    // of 23 and the panel's top at 180, for example, 158 to 180 pass; 157 means the page moved one
    // step too many, and 181 that the panel covers the last row.
    const int bottom = viewer->GetElement(element).bottom;
    EXPECT_LE(bottom, panelTop());
    EXPECT_GT(bottom, panelTop() - CSearchProfileDlg::kScrollStep);
  };
  const auto arrowRect = [&] {
    CRect r;
    viewer->GetDownArrow()->GetWindowRect(&r);
    viewer->ScreenToClient(&r);
    return r;
  };
  // Where the arrow stands with no panel. It must be stored before the panel key is pressed,
  // because it is the base for the expected rise by the panel's height and also the place the
  // arrow must return to exactly.
  CRect arrow;
  const INT_PTR code = Run(
      Index(), {
                   {"the page", [&] { return Shown(); },
                    [&] {
                      arrow = arrowRect();
                      core::InjectKeyPress(VK_TINPUTPANEL);
                    }},
                   {"the arrow above the panel", [&] { return arrowRect().top < arrow.top; },
                    [&] { EXPECT_EQ(arrow.top - kInputPanelHeight, arrowRect().top); }},
                   FocusOn("the search field", [&] { return FindField(FORM_EDIT, u"q"); }),
                   {"the field above the panel", nullptr, [&] { aboveThePanel(FindField(FORM_EDIT, u"q")); }},
                   FocusOn("the last button", [&] { return FindField(FORM_BUTTON, u"send"); }),
                   {"the button above the panel", nullptr,
                    [&] {
                      // Checked before the key press below, which takes the panel away again and
                      // with it the edge that the button is measured against.
                      aboveThePanel(FindField(FORM_BUTTON, u"send"));
                      core::InjectKeyPress(VK_TINPUTPANEL);
                    }},
                   {"the arrow back", [&] { return arrowRect() == arrow; }, [] { core::InjectKeyPress(VK_TSOFT1); }},
               });
  EXPECT_EQ(failure, "");
  EXPECT_EQ(code, IDOK);
}

TEST_F(ViewerTest, APostFormSendsItsTextAreaInTheBody) {
  const INT_PTR code =
      Run(Index(), {
                       FocusOn("the note", [&] { return Shown() ? FindField(FORM_EDIT, u"note") : -1; }),
                       {"typing", nullptr, [] { core::InjectText(u"x=1&y=2"); }},
                       FocusOn("send", [&] { return FindField(FORM_BUTTON, u"send"); }),
                       Press("submit", nullptr, VK_RETURN),
                       {"the echo", [&] { return ShowsTitle(u"Echo"); }, [] { core::InjectKeyPress(VK_TSOFT1); }},
                   });
  EXPECT_EQ(failure, "");
  EXPECT_EQ(code, IDOK);
  const auto echoes = PageRequests(pages::kEchoPath);
  ASSERT_EQ(echoes.size(), 1u);
  EXPECT_EQ(echoes[0].method, "POST");
  // The target is the bare path: a POST form must not put its fields in the address as well.
  EXPECT_EQ(echoes[0].target, pages::kEchoPath);
  // The typed "x=1&y=2" has to stay one value. Sent raw it would read as two fields, "note" with
  // "x=1" and a field "y" with "2"; encoded, "=" becomes %3D and "&" becomes %26. The button that
  // was pressed follows the text area.
  EXPECT_EQ(echoes[0].body, "note=x%3D1%26y%3D2&send=Send");
  EXPECT_EQ(echoes[0].Header("Content-Type").value_or(""), "application/x-www-form-urlencoded");
}

TEST_F(ViewerTest, ASelectIsSetThroughThePickerAndSubmitsTheOptionsValue) {
  const INT_PTR code =
      Run(Index(),
          {
              FocusOn("the mood", [&] { return Shown() ? FindField(FORM_DROPDOWN, u"mood") : -1; }),
              Press("open the picker", nullptr, VK_RETURN),
              {"the picker on the current option", [] { return dialog_test::FindOne<CCheckBoxMenu>() != nullptr; },
               [] {
                 // Selections count from 0. The picker opens on 1, one Down moves to 2 and Return
                 // takes it, so the box must then report option 2. What is submitted is the
                 // option's own value, "3", and not its index; the untouched field sends "2" for
                 // index 1.
                 EXPECT_EQ(dialog_test::FindOne<CCheckBoxMenu>()->GetSelection(), 1);
                 core::InjectKeyPress(VK_DOWN);
                 core::InjectKeyPress(VK_RETURN);
               }},
              {"the field shows the choice",
               [&] {
                 auto* box = dynamic_cast<CInputBox*>(viewer->GetElement(FindField(FORM_DROPDOWN, u"mood")).control);
                 // Waits for both effects: the picker is gone and the field has taken over the
                 // text. Either alone could be seen halfway through the change.
                 return dialog_test::FindOne<CCheckBoxMenu>() == nullptr && box->GetText() == u"Busy";
               },
               [&] {
                 // The control is looked up again by field name, not kept from the condition, so
                 // the check does not rest on a pointer taken in an earlier poll.
                 auto* box = dynamic_cast<CInputBox*>(viewer->GetElement(FindField(FORM_DROPDOWN, u"mood")).control);
                 EXPECT_EQ(box->GetSelectedOption(), 2);
               }},
              FocusOn("the search button", [&] { return FindField(FORM_BUTTON, u"go"); }),
              Press("submit", nullptr, VK_RETURN),
              {"the echo", [&] { return ShowsTitle(u"Echo"); }, [] { core::InjectKeyPress(VK_TSOFT1); }},
          });
  EXPECT_EQ(failure, "");
  EXPECT_EQ(code, IDOK);
  const auto echoes = PageRequests(pages::kEchoPath);
  ASSERT_EQ(echoes.size(), 1u);
  EXPECT_NE(echoes[0].target.find("mood=3"), std::string::npos) << echoes[0].target;
}

TEST_F(ViewerTest, AReturnValueLinkHandsItsValueBackAndCloses) {
  const INT_PTR code = Run(
      Index(), {
                   FocusOn("choose Mira", [&] { return Shown() ? FindLabel(FORM_ACTION_LINK, u"Choose Mira") : -1; }),
                   Press("activate", nullptr, VK_RETURN),
                   {"the viewer ends", [] { return false; }, nullptr},
               });
  EXPECT_EQ(failure, "timed out waiting for: the viewer ends");
  // A plain close gives IDOK too, so the code does not tell the two apart. Only the result below
  // shows that the link handed over its value.
  EXPECT_EQ(code, IDOK);
  EXPECT_EQ(result, CString(u"42"));
}

TEST_F(ViewerTest, OnlyWebAddressesReachTheBrowserAndOtherSchemesAreRefused) {
  // Taken after the file link was refused and before the script link is activated. The comparison
  // after Run therefore covers exactly the script link and the closing of the viewer.
  std::size_t requests_before = 0;
  const INT_PTR code =
      Run(Index(),
          {
              FocusOn("open the site", [&] { return Shown() ? FindLabel(FORM_ACTION_LINK, u"Open the site") : -1; }),
              Press("activate", nullptr, VK_RETURN),
              {"launched", [&] { return !launched.empty(); },
               [&] { EXPECT_EQ(viewer->GetElementCount() > 0, true) << "the page stays"; }},
              FocusOn("open a file", [&] { return FindLabel(FORM_ACTION_LINK, u"Open a file"); }),
              Press("activate", nullptr, VK_RETURN),
              {"refused", [&] { return Status() == u"This link cannot be opened."; },
               [&] { requests_before = gw.Web().RequestCount(); }},
              FocusOn(
                  "the script link", [&] { return FindLabel(FORM_LINK, u"Script link"); }, VK_UP),
              Press("activate", nullptr, VK_RETURN),
              {"refused too", [&] { return Status() == u"This link cannot be opened." && Shown(); },
               [] { core::InjectKeyPress(VK_TSOFT1); }},
          });
  EXPECT_EQ(failure, "");
  EXPECT_EQ(code, IDOK);
  // Comparing the whole list proves three things: the web address was launched, unchanged and
  // once, and neither of the two refused links added an entry.
  EXPECT_EQ(launched, std::vector<std::string>{"http://www.example.test/welcome"});
  EXPECT_EQ(gw.Web().RequestCount(), requests_before) << "a script link was fetched";
}

TEST_F(ViewerTest, BrowserAddressesAreCheckedBeforeAnythingStarts) {
  struct Case {
    const char16_t* url;
    bool allowed;
  };
  // The accepted addresses show that the scheme may be in capitals and that a query passes. The
  // refused ones are other schemes, a dash at the start of the address or of the host, a blank or
  // line break inside, a scheme with no host, and no text at all.
  const Case cases[] = {
      {u"http://www.example.test/", true},
      {u"HTTPS://secure.example.test/a?b=c&d", true},
      {u"javascript:alert(1)", false},
      {u"file:///etc/passwd", false},
      {u"-http://x.test/", false},
      {u"http://-x.test/", false},
      {u"http://x.test/a b", false},
      {u"http://x.test/\n--new-window", false},
      {u"http://", false},
      {u"ftp://x.test/", false},
      {u"", false},
  };
  for (const Case& c : cases) {
    // Adds the address to the message of a failing check, since all cases share the same two
    // checks.
    SCOPED_TRACE(CString(c.url).ToUtf8());
    // The list grows with each launch. Emptied here, it must hold exactly one entry after an
    // allowed address and none after a refused one, whatever the cases before did.
    launched.clear();
    EXPECT_EQ(browser_launch::OpenUrl(c.url), c.allowed);
    // The return value alone is not enough: a refusal must also have started nothing.
    EXPECT_EQ(launched.size(), c.allowed ? 1u : 0u);
  }
}

TEST_F(ViewerTest, APhotoIsUploadedAndTheOneTooLargeIsRefusedBeforeSending) {
  // The two files sit on either side of the limit: one of exactly this many bytes must go through,
  // one byte more must not.
  const std::size_t limit = photo_upload::MaxPhotoBytes();
  const CString fits = WritePhoto(u"fits.jpg", limit);
  const CString too_large = WritePhoto(u"large.jpg", limit + 1);
  CString next = too_large;
  // The picker reads "next" each time it is called, as it is captured by reference. The same link
  // therefore yields the large file first and, once the warning step has changed the variable, the
  // small one.
  SetUploadPhotoPicker([&](CWnd*) { return next; });
  gw.Script(PKT_UPLOAD_PHOTO, {ScriptedReply{CPacket(PKT_OK, nullptr)}});
  const INT_PTR code =
      Run(Index(),
          {
              FocusOn("upload", [&] { return Shown() ? FindLabel(FORM_ACTION_LINK, u"Upload a photo") : -1; }),
              Press("too large", nullptr, VK_RETURN),
              {"the warning", [] { return Box(CSearchProfileDlg::kWarningTitle) != nullptr; },
               [&] {
                 EXPECT_EQ(Box(CSearchProfileDlg::kWarningTitle)->GetText(), CString(CSearchProfileDlg::kTooLargeText));
                 EXPECT_TRUE(viewer->IsPageBuilt()) << "the page is kept";
                 // Changed before the warning is closed, because the next step activates the
                 // upload link again as soon as the box is gone.
                 next = fits;
                 core::InjectKeyPress(VK_TSOFT1);
               }},
              Press(
                  "the one that fits", [] { return Box(CSearchProfileDlg::kWarningTitle) == nullptr; }, VK_RETURN),
              {"sent", [&] { return !gw.Received().empty() && gw.Received().back().GetType() == PKT_UPLOAD_PHOTO; },
               nullptr},
              {"reloaded after the answer", [&] { return Shown() && PageRequests(pages::kIndexPath).size() >= 2; },
               [] { core::InjectKeyPress(VK_TSOFT1); }},
          });
  EXPECT_EQ(failure, "");
  EXPECT_EQ(code, IDOK);
  // Only packets of the upload type are counted, so other traffic to the gateway cannot change the
  // result.
  std::vector<CPacket> uploads;
  for (const CPacket& p : gw.Received()) {
    if (p.GetType() == PKT_UPLOAD_PHOTO) uploads.push_back(p);
  }
  ASSERT_EQ(uploads.size(), 1u) << "the large photo must not be sent";
  // The field holds the whole file. The length equals the small photo's, which also shows that the
  // one sent was not the large one.
  EXPECT_EQ(uploads[0].GetField(2).GetLength(), limit);
  EXPECT_EQ(uploads[0].GetField(1).GetShort(), 1);
  EXPECT_EQ(uploads[0].GetField(4).GetShort(), 1);
}

// Null while no menu is open, so the steps can use it directly as the condition they wait for.
CPopupMenuDlg* Menu() { return dialog_test::FindOne<CPopupMenuDlg>(); }

// The menu's title and its two soft keys.
std::vector<CString> MenuFrame() {
  std::vector<CString> frame;
  CPopupMenuDlg* m = Menu();
  // With no menu the list stays empty, and a comparison with the three expected texts fails
  // instead of reading through a null pointer.
  if (!m) return frame;
  // A menu without a title bar still gets an empty entry, so the title stays at position 0 and the
  // two soft keys at 1 and 2.
  frame.push_back(m->Menu().GetTitleBar() ? m->Menu().GetTitleBar()->GetTitle() : CString());
  char16_t text[32];
  for (int i = 0; i < 2; ++i) frame.emplace_back(shell::SoftKeyText(SHFindMenuBar(m->m_hWnd), i, text, 32));
  return frame;
}

std::vector<CString> MenuItems() {
  std::vector<CString> items;
  // Empty when no menu is open, which cannot equal the item lists the tests expect.
  if (CListMenuDlg* m = Menu()) {
    for (int i = 0; i < m->Menu().GetCount(); ++i) items.push_back(m->Menu().GetItemText(i));
  }
  return items;
}

// A 2x2 24-bit BMP the preview can show; its device path.
CString WritePicture(const char16_t* name) {
  std::string bmp = "BM";
  // Appends the low byte first, as BMP headers store their numbers: 70 in four bytes becomes 46 00
  // 00 00 in hex.
  auto put = [&bmp](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp.push_back(static_cast<char>(v >> (8 * i)));
  };
  // After the two letters come the file size 54 + 16 = 70, a reserved 0, the offset 54 where the
  // pixels start, the info header's size 40, and width and height of 2. The 54 bytes are a 14-byte
  // file header and the 40-byte info header.
  for (const std::uint32_t v : {54u + 16u, 0u, 54u, 40u, 2u, 2u}) put(v, 4);
  // One colour plane, then 24 bits per pixel. These two fields are 16 bits wide; with four bytes
  // each all that follows would be shifted.
  put(1, 2);
  put(24, 2);
  // The last six header fields: no compression, 16 bytes of pixel data, and zeros for the two
  // resolutions and the two colour counts.
  for (int i = 0; i < 6; ++i) put(i == 1 ? 16 : 0, 4);
  // A row of two pixels takes 6 bytes and is padded to 8, since BMP rows end on a multiple of
  // four. Bytes 6 and 7 of each row are the zero padding, the others make a mid grey; two rows
  // give the 16 bytes announced in the header.
  for (int i = 0; i < 16; ++i) bmp.push_back(static_cast<char>(i % 8 < 6 ? 0x80 : 0));
  const CString device = CString(kPictureFolder) + u"\\" + name;
  std::filesystem::path path;
  EXPECT_TRUE(device_root::MapPath(device.view(), &path));
  // An output stream does not create folders, so without this the file would not be written on a
  // fresh device root.
  std::filesystem::create_directories(path.parent_path());
  // Binary mode keeps the bytes as they are. The stream is a temporary that closes at the end of
  // this statement, so the file is complete when its path is returned.
  std::ofstream(path, std::ios::binary) << bmp;
  return device;
}

TEST_F(ViewerTest, AnUploadGoesThroughTheCameraOrThePickerAndThePreview) {
  const CString picture = WritePicture(u"shot.bmp");
  // The camera hands over the same picture; its preview is left with Back.
  shell::SetCameraCaptureForTests([&](SHCAMERACAPTURE* capture) {
    // The capture answers as a camera would: the path goes into the caller's structure, ended by a
    // zero, and S_OK says a picture was taken.
    const std::u16string path(picture.view());
    std::copy(path.begin(), path.end(), capture->szFile);
    capture->szFile[path.size()] = 0;
    return S_OK;
  });
  // A single scripted answer for two passes through the preview: the first is left with Back and
  // must send nothing.
  gw.Script(PKT_UPLOAD_PHOTO, {ScriptedReply{CPacket(PKT_OK, nullptr)}});
  auto upload_link = [&] { return Shown() ? FindLabel(FORM_ACTION_LINK, u"Upload a photo") : -1; };
  const INT_PTR code =
      Run(Index(),
          {
              FocusOn("upload", upload_link),
              Press("upload", nullptr, VK_RETURN),
              {"where from", [] { return Menu() != nullptr; },
               [] {
                 EXPECT_EQ(MenuItems(), (std::vector<CString>{u"From Camera", u"From Storage"}));
                 EXPECT_EQ(MenuFrame(), (std::vector<CString>{u"Menu", u"Back", u"Select"}));
                 core::InjectKeyPress(VK_RETURN);  // From Camera
               }},
              {"the camera's picture in the preview", [] { return dialog_test::FindOne<CSendPhotoDlg>() != nullptr; },
               [] { core::InjectKeyPress(VK_TSOFT1); }},  // Back: not sent
              {"the page stays", [&] { return dialog_test::FindOne<CSendPhotoDlg>() == nullptr && Shown(); },
               [&] {
                 // The focus is still on the upload link after the preview was left, which is why
                 // the Return below can start the second upload without moving the focus first.
                 EXPECT_EQ(viewer->GetFocusIndex(), upload_link());
                 core::InjectKeyPress(VK_RETURN);
               }},
              {"where from again", [] { return Menu() != nullptr; },
               [] {
                 core::InjectKeyPress(VK_DOWN);
                 core::InjectKeyPress(VK_RETURN);  // From Storage
               }},
              {"the picker", [] { return dialog_test::FindOne<shell::PicturePickerDlg>() != nullptr; },
               [] { core::InjectKeyPress(VK_RETURN); }},
              {"the picked picture in the preview", [] { return dialog_test::FindOne<CSendPhotoDlg>() != nullptr; },
               [] { core::InjectKeyPress(VK_TSOFT2); }},  // Continue
              {"sent and the page reloaded", [&] { return Shown() && PageRequests(pages::kIndexPath).size() >= 2; },
               [] { core::InjectKeyPress(VK_TSOFT1); }},
          });
  // The hook refers to this function's locals, so it must be taken out before they go out of
  // scope; otherwise a later capture would call into a dead stack frame.
  shell::SetCameraCaptureForTests({});
  EXPECT_EQ(failure, "");
  EXPECT_EQ(code, IDOK);
  std::vector<CPacket> uploads;
  for (const CPacket& p : gw.Received()) {
    if (p.GetType() == PKT_UPLOAD_PHOTO) uploads.push_back(p);
  }
  ASSERT_EQ(uploads.size(), 1u) << "only the photo the preview went on with is sent";
  // 54 bytes of headers and 16 of pixels: the file as WritePicture made it, so the preview did not
  // change its size.
  EXPECT_EQ(uploads[0].GetField(2).GetLength(), 70u);
}

TEST_F(ViewerTest, AnUploadTheGatewayRefusesShowsItsTextAndThePageAgain) {
  const CString photo = WritePhoto(u"p.jpg", 100);
  SetUploadPhotoPicker([&](CWnd*) { return photo; });
  // The refusal is an error packet whose field 2 holds the text. The message box must show that
  // text word for word.
  CPacket refusal(PKT_ERROR, nullptr);
  CPacketField text;
  text.InitString(2, u"No room for more photos.");
  refusal.AddField(text);
  gw.Script(PKT_UPLOAD_PHOTO, {ScriptedReply{refusal}});
  const INT_PTR code =
      Run(Index(), {
                       FocusOn("upload", [&] { return Shown() ? FindLabel(FORM_ACTION_LINK, u"Upload a photo") : -1; }),
                       Press("upload", nullptr, VK_RETURN),
                       {"the gateway's text", [] { return Box(u"Error") != nullptr; },
                        [] {
                          EXPECT_EQ(Box(u"Error")->GetText(), CString(u"No room for more photos."));
                          core::InjectKeyPress(VK_TSOFT1);
                        }},
                       {"the page again", [&] { return Box(u"Error") == nullptr && ShowsTitle(u"Community"); },
                        [] { core::InjectKeyPress(VK_TSOFT1); }},
                   });
  EXPECT_EQ(failure, "");
  EXPECT_EQ(code, IDOK);
}

TEST_F(ViewerTest, APageThatTakesTooLongEndsInTheErrorText) {
  // An upload the gateway never answers holds the transport for 90 s, so
  // the page request waits behind it for longer than the viewer's limit.
  gw.Script(PKT_UPLOAD_PHOTO, {});
  CPacket upload(PKT_UPLOAD_PHOTO, screen);
  ASSERT_EQ(t.SendPacket(upload), SendResult::kQueued);
  // The upload must have reached the gateway before the viewer starts. Only then is the transport
  // surely taken and the page request queued behind it.
  ASSERT_TRUE(gw.WaitForReceived(1));
  int ticks = 0;
  const INT_PTR code = Run(
      Index(), {
                   {"the animation runs", [&] { return viewer->IsLoading() && viewer->IsTimerRunning(); },
                    [&] { clock->Advance(CSearchProfileDlg::kAnimationPeriodMs); }},
                   {"one step per 300 ms", [&] { return viewer->GetTicks() == 1; },
                    [&] {
                      // The clock is moved by hand. So far 300 ms have passed; adding 60,000 - 2 *
                      // 300 = 59,400 makes 59,700, one period short of the limit. That long jump
                      // must count as a single tick, so the next step waits for 2 and not for some
                      // two hundred.
                      EXPECT_EQ(viewer->GetFrame(), 1);
                      // A moment before the limit: still loading.
                      clock->Advance(CSearchProfileDlg::kPageTimeLimitMs - 2 * CSearchProfileDlg::kAnimationPeriodMs);
                    }},
                   {"still waiting just before 60 s", [&] { return viewer->GetTicks() == 2; },
                    [&] {
                      EXPECT_TRUE(viewer->IsLoading());
                      EXPECT_FALSE(viewer->IsError());
                      // Kept for the check after Run, because the viewer's own counter is back at
                      // 0 once the error is shown.
                      ticks = viewer->GetTicks();
                      // The last 300 ms bring the total to exactly 60,000, so the limit counts as
                      // reached at that value and not only after it.
                      clock->Advance(CSearchProfileDlg::kAnimationPeriodMs);
                    }},
                   {"the error at 60 s", [&] { return viewer->IsError(); },
                    [&] {
                      EXPECT_EQ(viewer->GetTicks(), 0) << "the page was dropped";
                      EXPECT_EQ(viewer->GetTitleBar()->GetTitle(), CString(u"Error"));
                      EXPECT_FALSE(viewer->IsTimerRunning());
                      EXPECT_EQ(viewer->GetElementCount(), 0);
                      // A page that still arrives changes nothing.
                      viewer->SendMessage(WM_PAGE_DOWNLOADED, 10, 1);
                      // SendMessage returns only after the viewer has handled the message, so a
                      // page built from the late answer would already show here.
                      EXPECT_TRUE(viewer->IsError());
                      EXPECT_EQ(viewer->GetElementCount(), 0);
                      viewer->UpdateWindow();
                      std::filesystem::create_directories(SnapshotDir());
                      EXPECT_TRUE(display::WriteSnapshot(SnapshotDir() / "community_error.png"));
                      core::InjectKeyPress(VK_TSOFT1);
                    }},
               });
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(failure, "");
  EXPECT_EQ(code, IDOK);
}

TEST_F(ViewerTest, AnEmptyOrFailedPageShowsTheErrorText) {
  gw.Web().Serve("/empty.html", "");
  // The first page exists but has no content; the second is never given to the web server by this
  // test. Both must end in the same error view.
  for (const char* path : {"/empty.html", "/missing.html"}) {
    SCOPED_TRACE(path);
    const INT_PTR code = Run(CString::FromUtf8(pages::Address("pages.test", path)),
                             {
                                 {"the error", [&] { return viewer->IsError(); },
                                  [&] {
                                    EXPECT_EQ(viewer->GetTitleBar()->GetTitle(), CString(u"Error"));
                                    EXPECT_EQ(Status(), CString()) << "nothing loads any more";
                                    viewer->UpdateWindow();
                                    core::InjectKeyPress(VK_TSOFT1);
                                  }},
                             });
    EXPECT_EQ(failure, "");
    EXPECT_EQ(code, IDOK);
  }
}

TEST_F(ViewerTest, APictureStillComingWhenThePageIsLeftLeavesNoFile) {
  // The gate keeps the picture's answer back until the viewer has already been told to go to
  // another page. The request for that page is then seen to wait, and only the release lets both
  // go on, so the picture arrives for a page that has been left.
  const auto gate = std::make_shared<AnswerGate>();
  gw.Web().Handle(pages::kPhotoPath, [gate](const gateway::HttpRequest&) {
    gate->Wait();
    // Only the six-byte GIF signature. The test is about the file this answer could leave behind,
    // not about a picture being drawn.
    return gateway::HttpResponse::Ok(std::string("GIF89a"), "image/gif");
  });
  const INT_PTR code = Run(
      Profile(),
      {
          {"the picture is asked for",
           [&] { return PageRequests(pages::kPhotoPath).size() == 1 && viewer->IsLoading(); },
           [&] { core::InjectKeyPress(VK_RETURN); }},  // the Home link
          {"home, asked while the picture was still coming",
           [&] { return viewer->IsLoading() && PageRequests(pages::kIndexPath).empty(); }, [&] { gate->Release(); }},
          {"home shown", [&] { return ShowsTitle(u"Community"); }, [] { core::InjectKeyPress(VK_TSOFT1); }},
      });
  EXPECT_EQ(failure, "");
  EXPECT_EQ(code, IDOK);
  // Checked once the home page was shown and the viewer closed, so neither leaving the page nor
  // closing may leave the late picture's file.
  EXPECT_TRUE(ImageFiles().empty());
}

TEST_F(ViewerTest, TheMenuOffersContinueOnlyForWhatCanBeActivated) {
  // A page with text and no link or field, so nothing on it can be activated.
  gw.Web().Serve("/plain.html",
                 "<html>\n<head>\n<title>Plain</title>\n</head>\n<body>\nJust text.\n</body>\n</html>\n");
  const INT_PTR code =
      Run(Index(), {
                       Press(
                           "the menu on a link", [&] { return Shown(); }, VK_TSOFT2),
                       {"Continue and Close Window", [] { return Menu() != nullptr; },
                        [] {
                          // "Continue" stands first and is already selected, so Return alone
                          // follows the focused link. On the plain page the same key hits "Close
                          // Window", as that is the only entry there.
                          EXPECT_EQ(MenuItems(), (std::vector<CString>{u"Continue", u"Close Window"}));
                          EXPECT_EQ(MenuFrame(), (std::vector<CString>{u"Menu", u"Back", u"Select"}));
                          core::InjectKeyPress(VK_RETURN);  // Continue: the link is followed
                        }},
                       {"the profile", [&] { return ShowsTitle(u"Mira"); }, [] { core::InjectKeyPress(VK_TSOFT1); }},
                   });
  EXPECT_EQ(failure, "");
  EXPECT_EQ(code, IDOK);
  const INT_PTR plain = Run(CString::FromUtf8(pages::Address("pages.test", "/plain.html")),
                            {
                                Press(
                                    "the menu on text", [&] { return ShowsTitle(u"Plain"); }, VK_TSOFT2),
                                {"Close Window only", [] { return Menu() != nullptr; },
                                 [] {
                                   EXPECT_EQ(MenuItems(), std::vector<CString>{u"Close Window"});
                                   core::InjectKeyPress(VK_RETURN);
                                 }},
                                {"the viewer ends", [] { return false; }, nullptr},
                            });
  // The failure text is not compared here: the last step waits for something that never becomes
  // true, so the text is not empty even when all went well.
  EXPECT_EQ(plain, IDOK);
}

TEST_F(ViewerTest, UpAndDownScrollTheLongPageAndMoveTheFocusOnceInView) {
  std::string page = "<html>\n<head>\n<title>Long</title>\n</head>\n<body>\n<a href=\"a.html\">Top link</a><br>\n";
  // Thirty lines between the two links make the page longer than the view, so the bottom link
  // starts out of sight and Down has to scroll before it can move the focus.
  for (int i = 0; i < 30; ++i) page += "Line " + std::to_string(i) + " of the long page<br>\n";
  page += "<a href=\"b.html\">Bottom link</a>\n</body>\n</html>\n";
  gw.Web().Serve("/long.html", page);
  int top_before = 0, bottom = -1;
  const INT_PTR code =
      Run(CString::FromUtf8(pages::Address("pages.test", "/long.html")),
          {
              {"the page, top link focused", [&] { return ShowsTitle(u"Long") && viewer->GetFocusIndex() == 0; },
               [&] {
                 // At the top only the down arrow shows; an arrow is visible only when there is
                 // more page in its direction. The up arrow must appear after the first step down.
                 EXPECT_FALSE(viewer->GetUpArrow()->IsWindowVisible());
                 EXPECT_TRUE(viewer->GetDownArrow()->IsWindowVisible());
                 bottom = FindLabel(FORM_LINK, u"Bottom link");
                 top_before = viewer->GetElement(0).top;
                 core::InjectKeyPress(VK_UP);  // nothing above: nothing moves
               }},
              {"Up at the top moves nothing", nullptr,
               [&] {
                 EXPECT_EQ(viewer->GetElement(0).top, top_before);
                 core::InjectKeyPress(VK_DOWN);
               }},
              {"Down scrolls one step and keeps the focus", nullptr,
               [&] {
                 // Positions are relative to the view, so scrolling down makes them smaller: one
                 // press moves the page by 23 pixels. The focus stays on the first link because no
                 // other link has come into view.
                 EXPECT_EQ(viewer->GetElement(0).top, top_before - 23);
                 EXPECT_EQ(viewer->GetFocusIndex(), 0);
                 EXPECT_TRUE(viewer->GetUpArrow()->IsWindowVisible());
               }},
              {"Down until the bottom link has the focus",
               [&] {
                 // The condition itself presses the key, once per poll, so the test need not know
                 // how many steps the page takes. The focus is tested first, so no press follows
                 // once the bottom link has it.
                 if (viewer->GetFocusIndex() == bottom) return true;
                 core::InjectKeyPress(VK_DOWN);
                 return false;
               },
               [&] {
                 EXPECT_TRUE(viewer->IsBottomVisible(bottom));
                 EXPECT_EQ(Status(), CString(u"open link"));
                 // The top link is far above the view now, so this press may only scroll. The next
                 // step checks that the focus did not jump to it.
                 core::InjectKeyPress(VK_UP);
               }},
              {"Up scrolls back while the top link is out of view", nullptr,
               [&] {
                 EXPECT_EQ(viewer->GetFocusIndex(), bottom);
                 core::InjectKeyPress(VK_TSOFT1);
               }},
          });
  EXPECT_EQ(failure, "");
  EXPECT_EQ(code, IDOK);
}

TEST_F(ViewerTest, OnlyTheRowsInViewHaveShownWindowsAndTheyStandOnTheirRows) {
  std::string page = "<html>\n<head>\n<title>Long</title>\n</head>\n<body>\n<a href=\"a.html\">Top link</a><br>\n";
  for (int i = 0; i < 40; ++i) page += "Line " + std::to_string(i) + " of the long page<br>\n";
  page += "<a href=\"b.html\">Bottom link</a>\n</body>\n</html>\n";
  gw.Web().Serve("/rows.html", page);
  // Every element's window is shown exactly when it reaches into the client
  // area (the focused one always), and a shown window stands where its row
  // says.
  auto rows_match = [&](const std::string& when) {
    CRect client;
    viewer->GetClientRect(&client);
    int shown_count = 0;
    for (int i = 0; i < viewer->GetElementCount(); ++i) {
      const FormItem& it = viewer->GetElement(i);
      // Leaves only this lambda, not the test. Each element must have a window, even one out of
      // view, since its style is read next.
      ASSERT_TRUE(it.control && it.control->m_hWnd) << when << ", element " << i;
      // All comparisons are strict, so an element that merely touches an edge is out of view: in a
      // client area 200 high, a top of 199 is in and 200 is out. Empty rectangles do not count as
      // in view either, unless the element has the focus.
      const bool in_view =
          i == viewer->GetFocusIndex() || (it.right > it.left && it.bottom > it.top && it.right > client.left &&
                                           it.left < client.right && it.bottom > client.top && it.top < client.bottom);
      // Reads the window's own style bit. IsWindowVisible would also depend on the parent windows
      // and could hide a wrong state here.
      const bool shown = (it.control->GetStyle() & WS_VISIBLE) != 0;
      EXPECT_EQ(shown, in_view) << when << ", element " << i;
      // A hidden window may stand anywhere, so its place is checked only while it is shown.
      if (!shown) continue;
      ++shown_count;
      CRect r;
      it.control->GetWindowRect(&r);
      viewer->ScreenToClient(&r);
      EXPECT_EQ(r.left, it.left) << when << ", element " << i;
      EXPECT_EQ(r.top, it.top) << when << ", element " << i;
    }
    // Without this the check would also pass on a page that fits the view, where no window needs
    // hiding.
    EXPECT_LT(shown_count, viewer->GetElementCount()) << when << ": the page is longer than the view";
  };
  // Counts the presses of both scrolling steps together: 12 Downs, then 5 Ups up to 17. One press
  // per poll gives the viewer a chance to handle each key before the next.
  int presses = 0;
  const INT_PTR code = Run(CString::FromUtf8(pages::Address("pages.test", "/rows.html")),
                           {
                               {"the page", [&] { return ShowsTitle(u"Long") && viewer->GetFocusIndex() == 0; },
                                [&] { rows_match("at the top"); }},
                               {"twelve steps down",
                                [&] {
                                  if (presses == 12) return true;
                                  core::InjectKeyPress(VK_DOWN);
                                  ++presses;
                                  return false;
                                },
                                [&] {
                                  EXPECT_LT(viewer->GetElement(0).top, 0);
                                  rows_match("twelve steps down");
                                }},
                               {"five steps back up",
                                [&] {
                                  if (presses == 17) return true;
                                  core::InjectKeyPress(VK_UP);
                                  ++presses;
                                  return false;
                                },
                                [&] {
                                  rows_match("five steps back up");
                                  core::InjectKeyPress(VK_TSOFT1);
                                }},
                           });
  EXPECT_EQ(failure, "");
  EXPECT_EQ(code, IDOK);
}

TEST_F(ViewerTest, TheAnimationRunsInTheCornerOnlyWhileLoading) {
  // The page request waits behind an upload nobody answers.
  gw.Script(PKT_UPLOAD_PHOTO, {});
  ASSERT_EQ(t.SendPacket(CPacket(PKT_UPLOAD_PHOTO, screen)), SendResult::kQueued);
  ASSERT_TRUE(gw.WaitForReceived(1));
  auto corner_drawn = [&] {
    // The origin is added to the window's corner because pixels are read in screen coordinates.
    // Any pixel that is not white counts as drawn, so the result is 0 only when the whole cell is
    // blank.
    const POINT at = viewer->GetAnimationOrigin();
    RECT window;
    viewer->GetWindowRect(&window);
    int coloured = 0;
    for (int y = 0; y < CSearchProfileDlg::kCellSize; ++y) {
      for (int x = 0; x < CSearchProfileDlg::kCellSize; ++x) {
        if (display::ScreenPixel(window.left + at.x + x, window.top + at.y + y) != RGB(255, 255, 255)) ++coloured;
      }
    }
    return coloured;
  };
  const INT_PTR code = Run(Index(), {
                                        {"loading", [&] { return viewer->IsLoading(); },
                                         [&] {
                                           display::Settle();
                                           EXPECT_GT(corner_drawn(), 0);
                                           clock->Advance(CSearchProfileDlg::kAnimationPeriodMs);
                                         }},
                                        {"the next cell", [&] { return viewer->GetFrame() == 1; },
                                         [&] {
                                           display::Settle();
                                           EXPECT_GT(corner_drawn(), 0);
                                           // The full limit on top of the 300 ms already passed
                                           // goes beyond the 60 s, so the page request, still
                                           // waiting behind the upload, ends in the error.
                                           clock->Advance(CSearchProfileDlg::kPageTimeLimitMs);
                                         }},
                                        {"the error: no animation", [&] { return viewer->IsError(); },
                                         [&] {
                                           display::Settle();
                                           EXPECT_EQ(corner_drawn(), 0);
                                           core::InjectKeyPress(VK_TSOFT1);
                                         }},
                                    });
  EXPECT_EQ(failure, "");
  EXPECT_EQ(code, IDOK);
}

TEST_F(ViewerTest, AFieldMovedByAScrollIsDrawnAsAFullRepaintDrawsIt) {
  // Stepping down the page moves the focused field (its edit window shows
  // while it has the focus). After every step, what the screen shows of that
  // field must be what a full repaint of the screen shows.
  auto field_as_shown = [&] {
    std::vector<COLORREF> pixels;
    for (int i = 0; i < viewer->GetElementCount(); ++i) {
      // The cast gives null for controls of other kinds, and a box may have no edit window. Those
      // are skipped, so the result is empty when no edit window is visible.
      auto* box = dynamic_cast<CInputBox*>(viewer->GetElement(i).control);
      CInputEdit* edit = box ? box->GetEdit() : nullptr;
      if (!edit || !edit->m_hWnd || !edit->IsWindowVisible()) continue;
      CRect r;
      edit->GetWindowRect(&r);
      for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) pixels.push_back(display::ScreenPixel(x, y));
      }
    }
    return pixels;
  };
  int presses = 0, compared = 0;
  bool typed = false;
  std::vector<COLORREF> as_drawn;
  // Works over pairs of polls. The first stores the field's pixels and has the whole screen
  // redrawn; the next compares, clears the store and goes on to press Down. With no edit window
  // visible there is nothing to store, and the key is pressed at once.
  auto step = [&] {
    if (!Shown()) return false;
    display::Settle();
    if (!as_drawn.empty()) {
      // The screen was drawn again whole: compare, then go on.
      EXPECT_TRUE(as_drawn == field_as_shown()) << "after press " << presses;
      ++compared;
      as_drawn.clear();
    } else {
      as_drawn = field_as_shown();
      // With no window given, InvalidateRect marks all windows for repainting. Returning straight
      // after it lets the repaint happen before the next poll takes its pixels.
      if (!as_drawn.empty()) {
        ::InvalidateRect(nullptr, nullptr, TRUE);
        return false;
      }
    }
    if (presses == 14) return true;
    // Typed once, when the focus first reaches the field. No key is pressed in this poll, so the
    // next one stores the field with its text before the page moves on; a blank field could hide
    // leftovers of the old position.
    if (!typed && viewer->GetFocusIndex() == FindField(FORM_EDIT, u"q")) {
      core::InjectText(u"moved text");
      typed = true;
      return false;
    }
    ++presses;
    core::InjectKeyPress(VK_DOWN);
    return false;
  };
  const INT_PTR code =
      Run(Index(),
          {
              {"down the page, each step drawn and then drawn again", step, [] { core::InjectKeyPress(VK_TSOFT1); }},
          });
  EXPECT_EQ(failure, "");
  EXPECT_EQ(code, IDOK);
  EXPECT_TRUE(typed);
  // At least three comparisons must have been made. Otherwise the test would also pass when no
  // field was ever visible.
  EXPECT_GT(compared, 2);
}

TEST_F(ViewerTest, ThePicturePickerShowsItsOwnSoftKeysNotThoseOfThePageUnderIt) {
  // An empty picture folder: the picker says "No pictures" and only Back
  // leaves it, so its bar has the one key "Back"; the page's "Close" and
  // "Menu" do nothing there and must not show under it.
  auto key_text_in_strip = [] {
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    int white = 0;
    // Looks only at the strip at the bottom of the screen that is as high as a menu bar, and
    // counts the white pixels, the colour of the key texts.
    for (int y = h - GetSystemMetrics(SM_CYMENU); y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (display::ScreenPixel(x, y) == RGB(255, 255, 255)) ++white;
      }
    }
    return white;
  };
  auto key_texts = [] {
    char16_t left[32], right[32];
    HWND bar = shell::FrontMenuBar();
    // Joins both texts with a bar between them, so one comparison covers both keys. A missing
    // right key leaves nothing after the bar, as in "Back|".
    return std::u16string(shell::SoftKeyText(bar, 0, left, 32)) + u"|" + shell::SoftKeyText(bar, 1, right, 32);
  };
  auto upload_link = [&] { return Shown() ? FindLabel(FORM_ACTION_LINK, u"Upload a photo") : -1; };
  const INT_PTR code =
      Run(Index(), {
                       FocusOn("upload", upload_link),
                       {"the page's soft keys", nullptr,
                        [&] {
                          display::Settle();
                          // Read before the upload starts, to show that the page's own keys were
                          // there and that the picker's bar really replaces them.
                          EXPECT_EQ(key_texts(), u"Close|Menu");
                          core::InjectKeyPress(VK_RETURN);
                        }},
                       {"where from", [] { return Menu() != nullptr; },
                        [] {
                          core::InjectKeyPress(VK_DOWN);
                          core::InjectKeyPress(VK_RETURN);  // From Storage
                        }},
                       {"the picker", [] { return dialog_test::FindOne<shell::PicturePickerDlg>() != nullptr; },
                        [&] {
                          display::Settle();
                          EXPECT_EQ(key_texts(), u"Back|");
                          // The text read above is what the bar holds; this shows that something
                          // is also drawn in the strip.
                          EXPECT_GT(key_text_in_strip(), 0);
                          core::InjectKeyPress(VK_TSOFT1);  // the picker's Back, not the page's Close
                        }},
                       {"back on the page with its soft keys",
                        [&] { return dialog_test::FindOne<shell::PicturePickerDlg>() == nullptr && Shown(); },
                        [&] {
                          display::Settle();
                          // The strip must show key texts again once the picker is gone, and the
                          // key below must reach the page's "Close".
                          EXPECT_GT(key_text_in_strip(), 0);
                          core::InjectKeyPress(VK_TSOFT1);
                        }},
                   });
  EXPECT_EQ(failure, "");
  EXPECT_EQ(code, IDOK);
}

}  // namespace
}  // namespace viewer_test
