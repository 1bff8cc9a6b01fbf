// The emoticon picker, headless, with every picture already cached (the
// session tests fetch missing ones from the test gateway): the grid's
// geometry, the keys and arrows, the result taken from the selection, and
// turning the phone.

#include "messaging/emotes_dlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/screen.h"
#include "display/headless_display.h"
#include "emoticons/emoticon_registry.h"
#include "emoticons/emoticon_store.h"
#include "gdi/images.h"
#include "ui/dialogs/dialog_test_support.h"
#include "ui/input_box.h"

namespace {

using dialog_test::FindOne;
using dialog_test::Recorder;
using dialog_test::Script;

CString Code(int i) { return CString::FromUtf8("c" + std::to_string(i)); }

// Install must run before RunPicker: store_ is null until then, and RunPicker hands the picker the
// raw pointer. One Install serves several runs in the same test, since the store outlives each
// picker.
class EmotesTest : public dialog_test::DialogFixture {
 protected:
  // `count` codes c0, c1, ... in the hot-key list, each with a cached
  // picture named e<i>.
  void Install(int count) {
    // The loader ignores the path and makes a new 12 x 12 bitmap on each call, so no picture file
    // has to exist. Each handle is a real GDI object, hence the matching DeleteObject in destroy.
    EmoticonBitmapLoader loader;
    loader.load = [](const CString&) -> HBITMAP {
      std::vector<std::uint32_t> pixels(12 * 12, 0xFF20A040u);
      return gdi::CreateBitmapFromPixels(12, 12, pixels.data());
    };
    loader.destroy = [](HBITMAP b) { ::DeleteObject(b); };
    store_ = std::make_unique<EmoticonStore>(loader);
    CString list;
    for (int i = 0; i < count; ++i) {
      const CString name = CString::FromUtf8("e" + std::to_string(i));
      // The space goes between codes, not after the last: three codes give "c0 c1 c2".
      if (i) list += u" ";
      list += Code(i);
      // The alias goes both to the registry and straight into the store, because LoadEmoticons is
      // not called here to carry it across.
      WriteEmoticonAlias(Code(i), name);
      store_->AddEmoticonAliases(Code(i), u"", name);
      store_->SetEmoticonBitmap(name, u"\\Windows\\Zintu\\" + name + u".bmp");
    }
    WriteHotKeyList(list);
  }
  void TearDown() override {
    // The fixture's members are destroyed after TearDown, so the store is released by hand to
    // delete its bitmaps before the base class tears down.
    store_.reset();
    dialog_test::DialogFixture::TearDown();
  }

  // Runs the picker; `steps` run inside it with the picker as argument.
  INT_PTR RunPicker(std::vector<std::function<void(CEmotesDlg*)>> steps, CString* result) {
    Script script;
    for (auto& step : steps) {
      // The picker does not exist yet when the steps are queued, so each step looks it up when it
      // runs. A failed assertion leaves that step alone, before a null picker reaches its body.
      script.Then([step] {
        CEmotesDlg* picker = FindOne<CEmotesDlg>();
        ASSERT_NE(picker, nullptr);
        display::Settle();
        step(picker);
      });
    }
    // Started before DoModal, which does not return until the picker closes. One of the steps must
    // therefore close it, or the test hangs.
    script.Start();
    CEmotesDlg picker(&owner_);
    picker.SetEmoticonStore(store_.get());
    picker.SetResult(result);
    const INT_PTR r = picker.DoModal();
    // A picker that closes too early would leave later steps, and their checks, unrun; this turns
    // that into a failure.
    EXPECT_TRUE(script.Done());
    return r;
  }

  std::unique_ptr<EmoticonStore> store_;
  Recorder owner_;
};

// Injects the keys in order with nothing between them. The tests check the effect of injected keys
// in the following step, not in the one that sends them.
void Keys(std::initializer_list<UINT> keys) {
  for (UINT k : keys) core::InjectKeyPress(k);
}

TEST_F(EmotesTest, TheGridCoversTheCodesAndTheLastRowHasEmptyCells) {
  Install(10);
  // Starts non-empty so that the empty result at the end proves the picker wrote to it.
  CString result = u"old";
  const INT_PTR r =
      RunPicker({[](CEmotesDlg* p) {
                   CRect client;
                   p->GetClientRect(&client);
                   // Whole cells count and the remainder is dropped: a client 240 wide gives (240
                   // - 16) / 16 = 14 columns.
                   EXPECT_EQ((client.Width() - 16) / 16, p->GetColumns());
                   EXPECT_EQ((client.Height() - 30) / 16, p->GetVisibleRows());
                   // Division rounded up: 10 codes in 4 columns would need (10 + 3) / 4 = 3 rows,
                   // the last one partly empty.
                   EXPECT_EQ((10 + p->GetColumns() - 1) / p->GetColumns(), p->GetTotalRows());
                   EXPECT_EQ(0, p->GetPendingCount()) << "everything cached: nothing asked for";
                   EXPECT_FALSE(p->GetUpArrow()->IsWindowVisible());
                   EXPECT_FALSE(p->GetDownArrow()->IsWindowVisible());
                   RECT window{};
                   p->GetWindowRect(&window);
                   EXPECT_EQ(3, window.left);
                   EXPECT_EQ(::GetSystemMetrics(SM_CXSCREEN) - 3, window.right);
                   EXPECT_EQ(CString(u"c0"), p->SelectedCode());
                   std::filesystem::create_directories(dialog_test::SnapshotFolder() / "chats");
                   display::WriteSnapshot(dialog_test::SnapshotFolder() / "chats" / "emoticon_picker.png");
                   // Onto the first empty cell after the last code.
                   for (int i = 0; i < 10; ++i) core::InjectKeyPress(VK_RIGHT);
                 },
                 [](CEmotesDlg* p) {
                   // Cells count from 0, so ten moves from c0 end on 10, one past c9.
                   EXPECT_EQ(10, p->GetSelection());
                   EXPECT_EQ(CString(), p->SelectedCode());
                   core::InjectKeyPress(VK_RETURN);
                 }},
                &result);
  EXPECT_EQ(IDOK, r);
  EXPECT_EQ(CString(), result) << "an empty cell gives an empty result";
}

TEST_F(EmotesTest, TheResultIsTheSelectionWhenThePickerClosesNotTheLastPaint) {
  Install(10);
  CString result;
  // Right and Enter arrive together: no paint comes between them.
  const INT_PTR r = RunPicker({[](CEmotesDlg*) { Keys({VK_RIGHT, VK_RIGHT, VK_RETURN}); }}, &result);
  EXPECT_EQ(IDOK, r);
  EXPECT_EQ(CString(u"c2"), result);
  // Close, and the phone's Back key, give nothing.
  for (UINT key : {VK_TSOFT1, VK_TBACK}) {
    result = u"x";
    EXPECT_EQ(IDCANCEL, RunPicker({[key](CEmotesDlg*) { core::InjectKeyPress(key); }}, &result));
    EXPECT_EQ(CString(), result);
  }
  // Insert is the other soft key.
  EXPECT_EQ(IDOK, RunPicker({[](CEmotesDlg*) { Keys({VK_RIGHT, VK_TSOFT2}); }}, &result));
  EXPECT_EQ(CString(u"c1"), result);
}

TEST_F(EmotesTest, KeysAndArrowsScrollByRowsAndKeepTheSelectedEmoticon) {
  Install(120);
  CString result;
  // Measured in the first step and captured by reference for the later ones. The examples below
  // take 14 columns and 5 visible rows.
  int c = 0, rows = 0;
  RunPicker({[&](CEmotesDlg* p) {
               c = p->GetColumns();
               rows = p->GetVisibleRows();
               ASSERT_LT(rows, p->GetTotalRows()) << "more rows than fit";
               EXPECT_TRUE(p->GetDownArrow()->IsWindowVisible());
               Keys({VK_LEFT, VK_UP});  // at the first cell of the first row: nothing moves
             },
             [&](CEmotesDlg* p) {
               EXPECT_EQ(0, p->GetSelection());
               EXPECT_EQ(0, p->GetFirstRow());
               core::InjectKeyPress(VK_DOWN);
             },
             [&](CEmotesDlg* p) {
               EXPECT_EQ(c, p->GetSelection());
               const CString before = p->SelectedCode();
               // SendMessage returns after the picker has handled it, so the effect can be checked
               // at once. The selection counts from the first visible row: scrolling down one row
               // turns cell 14 into cell 0, still code c14.
               p->SendMessage(WM_FIELD_ACTIVATED, CEmotesDlg::kDownArrowId);
               EXPECT_EQ(1, p->GetFirstRow());
               EXPECT_EQ(0, p->GetSelection());
               EXPECT_EQ(before, p->SelectedCode()) << "the same emoticon stays selected";
               EXPECT_TRUE(p->GetUpArrow()->IsWindowVisible());
               p->SendMessage(WM_FIELD_ACTIVATED, CEmotesDlg::kUpArrowId);
               EXPECT_EQ(0, p->GetFirstRow());
               EXPECT_EQ(before, p->SelectedCode());
               // To the last cell of the grid, then one more Right.
               for (int i = p->GetSelection(); i < c * rows - 1; ++i) core::InjectKeyPress(VK_RIGHT);
             },
             [&](CEmotesDlg* p) {
               EXPECT_EQ(c * rows - 1, p->GetSelection());
               core::InjectKeyPress(VK_RIGHT);
             },
             [&](CEmotesDlg* p) {
               EXPECT_EQ(1, p->GetFirstRow());
               // Code c70 lies past the visible cells 0 to 69, so the grid scrolls one row and the
               // code sits at 70 - 14 = 56.
               EXPECT_EQ(c * (rows - 1), p->GetSelection()) << "first cell of the last visible row";
               EXPECT_EQ(Code(c * rows), p->SelectedCode());
               core::InjectKeyPress(VK_DOWN);  // on the last row: scrolls
             },
             [&](CEmotesDlg* p) {
               EXPECT_EQ(2, p->GetFirstRow());
               Keys({VK_UP, VK_LEFT});
             },
             [&](CEmotesDlg* p) {
               // Up goes from 56 to 42, then Left crosses into the row above, at 41.
               EXPECT_EQ(c * (rows - 2) - 1, p->GetSelection());
               // Cell 41 is in visible row 2: two presses reach the top row, two more scroll back
               // to row 0, and the fifth is spare.
               for (int i = 0; i < rows; ++i) core::InjectKeyPress(VK_UP);  // up past the top row: scrolls back
             },
             [&](CEmotesDlg* p) {
               EXPECT_EQ(0, p->GetFirstRow());
               core::InjectKeyPress(VK_RETURN);
             }},
            &result);
  EXPECT_FALSE(result.IsEmpty());
}

TEST_F(EmotesTest, TurningThePhoneStartsTheGridAgainAtTheTop) {
  Install(120);
  CString result;
  int portraitColumns = 0;
  RunPicker({[&](CEmotesDlg* p) {
               portraitColumns = p->GetColumns();
               // The keys and the arrow move the grid away from its start, so the zeros checked
               // after the turn cannot be left from opening.
               Keys({VK_DOWN, VK_RIGHT});
               p->SendMessage(WM_FIELD_ACTIVATED, CEmotesDlg::kDownArrowId);
             },
             [&](CEmotesDlg* p) {
               EXPECT_EQ(1, p->GetFirstRow());
               core::RotateScreen();
             },
             [&](CEmotesDlg* p) {
               EXPECT_EQ(0, p->GetSelection());
               EXPECT_EQ(0, p->GetFirstRow());
               EXPECT_GT(p->GetColumns(), portraitColumns);
               core::RotateScreen();
               core::InjectKeyPress(VK_TSOFT1);
             }},
            &result);
}

}  // namespace
