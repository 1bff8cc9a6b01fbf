// Taking a picture for a chat: the picture picker over the device's picture
// folder, the camera's answers and the boxes they show, and the preview that
// shows the picture before it is sent. Driven headless with keys.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/screen.h"
#include "display/headless_display.h"
#include "gdi/images.h"
#include "messaging/picture_source.h"
#include "messaging/send_photo_dlg.h"
#include "shell/camera.h"
#include "shell/menu_bar.h"
#include "shell/picture_picker_dlg.h"
#include "ui/dialogs/dialog_test_support.h"
#include "ui/message_box_dlg.h"

namespace fs = std::filesystem;

namespace {

using dialog_test::FindOne;
using dialog_test::Recorder;
using dialog_test::Script;

// Appends the low `bytes` bytes of v, least significant first, which is the order of a BMP header:
// Put(out, 54, 4) adds 36 00 00 00. Higher bits are dropped, and `bytes` must not exceed 4, since
// a 32-bit value cannot be shifted by 32 or more.
void Put(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A 24-bit BMP, w x h, whose top half is `top` and bottom half `bottom`
// (RGB triples).
std::vector<std::uint8_t> TwoColourBmp(int w, int h, std::uint32_t top, std::uint32_t bottom) {
  // BMP rows are padded to a multiple of four bytes: w = 20 gives 60 and no padding, w = 5 gives
  // 15 rounded up to 16.
  const int stride = (w * 3 + 3) & ~3;
  std::vector<std::uint8_t> out = {'B', 'M'};
  // File size: 14 bytes of file header, 40 of info header, then the rows. A 20 x 40 picture gives
  // 54 + 60 * 40 = 2454.
  Put(out, 54 + stride * h, 4);
  Put(out, 0, 4);
  Put(out, 54, 4);
  Put(out, 40, 4);
  Put(out, w, 4);
  // A positive height means the rows are stored from the bottom up, so the pixel loop must run the
  // same way or the two colours swap places.
  Put(out, h, 4);
  Put(out, 1, 2);
  Put(out, 24, 2);
  // The last six header fields stay 0 (uncompressed, no palette) except the second, the size of
  // the pixel data.
  for (int i = 0; i < 6; ++i) Put(out, i == 1 ? stride * h : 0, 4);
  for (int y = h - 1; y >= 0; --y) {  // bottom row first
    // y counts from the top whatever the storage order, so for h = 40 rows 0 to 19 get `top`. With
    // an odd height the middle row goes to `bottom`.
    const std::uint32_t c = y < h / 2 ? top : bottom;
    for (int x = 0; x < w; ++x) {
      out.push_back(static_cast<std::uint8_t>(c));        // blue
      out.push_back(static_cast<std::uint8_t>(c >> 8));   // green
      out.push_back(static_cast<std::uint8_t>(c >> 16));  // red
    }
    for (int p = w * 3; p < stride; ++p) out.push_back(0);
  }
  return out;
}

// The camera hook, the device name and the image limits are set through free functions and outlive
// a test, so TearDown puts them back before the base fixture goes.
class PhotoTest : public dialog_test::DialogFixture {
 protected:
  void TearDown() override {
    // The hook installed by the camera test refers to locals of that test, so it must not stay in
    // place after it.
    shell::SetCameraCaptureForTests(nullptr);
    shell::SetCameraDevice("/dev/video0");
    gdi::SetImageLimits(gdi::ImageLimits{});
    dialog_test::DialogFixture::TearDown();
  }
  // The host folder behind the device path \My Documents\My Picture that the tests expect back
  // from the dialogs.
  fs::path Pictures() const { return device_.path() / "My Documents" / "My Picture"; }
  void PutFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(Pictures());
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before a dialog looks for it.
    std::ofstream(Pictures() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
};

// ---- The picture picker --------------------------------------------------------------------------

TEST_F(PhotoTest, ThePickerListsThePicturesOfThePictureFolderAndReturnsTheChosenOne) {
  // Three bytes that are no picture in any format: the list goes by file name and does not look at
  // the content.
  const std::vector<std::uint8_t> bytes = {1, 2, 3};
  for (const char* name : {"c.bmp", "b.JPG", "a.gif", "notes.txt", "d.png"}) PutFile(name, bytes);
  Recorder owner;
  Script script;
  std::vector<CString> listed;
  CString title;
  // PickPicture returns only when the picker closes, so the keys are queued beforehand and run
  // while it is open.
  script.Then([&] {
    auto* picker = FindOne<shell::PicturePickerDlg>();
    ASSERT_NE(picker, nullptr);
    listed = picker->GetFiles();
    // One press moves from a.gif to b.JPG, so this also shows that the picker opens with its first
    // entry selected.
    core::InjectKeyPress(VK_DOWN);
    core::InjectKeyPress(VK_RETURN);
  });
  script.Start();
  CString path;
  EXPECT_EQ(1, PickPicture(&owner, &path));
  EXPECT_EQ((std::vector<CString>{u"a.gif", u"b.JPG", u"c.bmp"}), listed) << "only the filter's pictures, by name";
  EXPECT_EQ(CString(u"\\My Documents\\My Picture\\b.JPG"), path);
  EXPECT_TRUE(script.Done());
}

TEST_F(PhotoTest, BackLeavesThePickerWithNothingAndAnEmptyFolderCannotBePicked) {
  Recorder owner;
  // The empty folder has to come first, as x.jpg stays in the folder once it is written.
  for (bool withFile : {false, true}) {
    if (withFile) PutFile("x.jpg", {1});
    Script script;
    script
        .Then([] { core::InjectKeyPress(VK_RETURN); })  // nothing to pick in an empty folder
        .Then([&] {
          auto* picker = FindOne<shell::PicturePickerDlg>();
          // With a file present, Enter in the first step has already closed the picker, so finding
          // none is the expected outcome here.
          if (withFile) {
            EXPECT_EQ(picker, nullptr) << "Enter picked the file";
            return;
          }
          ASSERT_NE(picker, nullptr) << "still open";
          EXPECT_TRUE(picker->GetFiles().empty());
          picker->SendMessage(WM_COMMAND, IDCANCEL);  // Back
        });
    script.Start();
    // A marker value: leaving the picker must not touch the caller's path, not even to clear it.
    CString path = u"unchanged";
    EXPECT_EQ(withFile ? 1 : 0, PickPicture(&owner, &path));
    EXPECT_EQ(withFile ? CString(u"\\My Documents\\My Picture\\x.jpg") : CString(u"unchanged"), path);
  }
}

// The picker's soft keys say what its keys do: Back (left) leaves, Select
// (right) picks as Enter does; with nothing to pick there is only Back.
TEST_F(PhotoTest, ThePickersSoftKeysAreBackAndSelect) {
  Recorder owner;
  struct Case {
    bool withFile;
    UINT key;
    int picked;
  };
  // The case without a file stands first because x.jpg remains for the later ones.
  const Case cases[] = {{false, VK_TSOFT1, 0}, {true, VK_TSOFT1, 0}, {true, VK_TSOFT2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.withFile << " " << c.key);
    if (c.withFile) PutFile("x.jpg", {1});
    Script script;
    std::u16string left, right;
    script.Then([&] {
      HWND bar = shell::FrontMenuBar();
      ASSERT_NE(bar, nullptr);
      char16_t text[32];
      // The labels are read before the key goes in, since the key closes the picker they belong
      // to.
      left = shell::SoftKeyText(bar, 0, text, 32);
      right = shell::SoftKeyText(bar, 1, text, 32);
      core::InjectKeyPress(c.key);
    });
    script.Start();
    CString path;
    EXPECT_EQ(c.picked, PickPicture(&owner, &path));
    EXPECT_EQ(u"Back", left);
    EXPECT_EQ(c.withFile ? u"Select" : u"", right);
    EXPECT_TRUE(script.Done());
  }
}

// ---- The camera ------------------------------------------------------------------------------------

TEST_F(PhotoTest, EveryCameraAnswerHasItsOutcome) {
  struct Case {
    HRESULT result;
    int returned;
    const char16_t* box;  // null: no box
  };
  // S_FALSE counts as success for SUCCEEDED(), yet it must return 0 and show nothing, so the
  // outcome has to be chosen by the exact code.
  const Case cases[] = {
      {S_OK, 1, nullptr},
      {S_FALSE, 0, nullptr},
      {E_OUTOFMEMORY, 0, u"There is not enough memory to capture the picture!"},
      {E_INVALIDARG, 0, u"The argument specified is not valid!"},
      {kCameraDisabled, 0, u"Camera is disabled!"},
      {E_FAIL, 0, u"Unknow error occured when start or close camera or else"},
  };
  Recorder owner;
  for (const Case& c : cases) {
    SHCAMERACAPTURE seen;
    shell::SetCameraCaptureForTests([&](SHCAMERACAPTURE* capture) {
      seen = *capture;
      // The path is filled in whatever the result, so the failing rows prove that CapturePicture
      // hands it on for S_OK alone.
      std::u16string file = u"\\My Documents\\My Picture\\camera1.bmp";
      std::copy(file.begin(), file.end(), capture->szFile);
      return c.result;
    });
    Script script;
    CString title, text;
    script.Then([&] {
      // For S_OK and S_FALSE no box is found, and the title stays empty for the check below.
      if (auto* box = FindOne<CPopupMsgDlg>()) {
        title = box->GetTitle();
        text = box->GetText();
        core::InjectKeyPress(VK_TSOFT1);
      }
    });
    script.Start();
    CString path;
    EXPECT_EQ(c.returned, CapturePicture(&owner, &path)) << std::hex << c.result;
    if (c.box) {
      EXPECT_EQ(CString(u"Camera"), title);
      EXPECT_EQ(CString(c.box), text);
    } else {
      EXPECT_TRUE(title.IsEmpty()) << "no box";
    }
    EXPECT_EQ(c.returned ? CString(u"\\My Documents\\My Picture\\camera1.bmp") : CString(), path);
    EXPECT_EQ(sizeof(SHCAMERACAPTURE), seen.cbSize);
    EXPECT_EQ(CAMERACAPTURE_MODE_STILL, seen.Mode);
    EXPECT_EQ(100u, seen.nResolutionWidth);
    EXPECT_EQ(200u, seen.nResolutionHeight);
    EXPECT_EQ(0xFFFF, seen.VideoTypes);
  }
}

TEST_F(PhotoTest, WithoutAVideoDeviceTheCameraIsDisabled) {
  SHCAMERACAPTURE capture;
  // The size has to be set for the device to be looked at, as the last check of this test shows.
  capture.cbSize = sizeof capture;
  // A path that does not exist, no name, and a device that exists but gives no video.
  for (const std::string& device : {std::string("/nonexistent/video0"), std::string(), std::string("/dev/null")}) {
    shell::SetCameraDevice(device);
    EXPECT_EQ(kCameraDisabled, SHCameraCapture(&capture)) << device;
  }
  // The device is still /dev/null, which gave kCameraDisabled with the right size, so the size
  // must be checked before the device.
  capture.cbSize = 12;
  EXPECT_EQ(E_INVALIDARG, SHCameraCapture(&capture));
}

// ---- The preview --------------------------------------------------------------------------------

TEST_F(PhotoTest, APortraitPictureIsStretchedBelowTheTitleAndContinueSends) {
  // A tall picture on a wide screen cannot fill 3/4 of both sides unless its aspect is given up,
  // which the last two checks rely on.
  core::RotateScreen();  // landscape
  PutFile("tall.bmp", TwoColourBmp(20, 40, 0xFF0000, 0x0000FF));
  Recorder owner;
  for (UINT key : {VK_TSOFT2, VK_RETURN}) {
    Script script;
    RECT picture{};
    COLORREF upper = 0, lower = 0;
    script.Then([&] {
      auto* preview = FindOne<CSendPhotoDlg>();
      ASSERT_NE(preview, nullptr);
      ASSERT_TRUE(preview->HasPicture());
      // Has to come before the pixel reads and the snapshot, which need the preview as painted.
      display::Settle();
      picture = preview->PictureRect();
      // The samples lie a quarter in from the top and the bottom, well away from the middle where
      // scaling may blend the colours. PictureRect is in client coordinates and ScreenPixel takes
      // screen ones, so both points are converted.
      POINT a{(picture.left + picture.right) / 2, picture.top + (picture.bottom - picture.top) / 4};
      POINT b{(picture.left + picture.right) / 2, picture.bottom - (picture.bottom - picture.top) / 4};
      ::ClientToScreen(preview->m_hWnd, &a);
      ::ClientToScreen(preview->m_hWnd, &b);
      upper = display::ScreenPixel(a.x, a.y);
      lower = display::ScreenPixel(b.x, b.y);
      std::filesystem::create_directories(dialog_test::SnapshotFolder() / "chats");
      display::WriteSnapshot(dialog_test::SnapshotFolder() / "chats" / "photo_preview.png");
      core::InjectKeyPress(key);
    });
    script.Start();
    CSendPhotoDlg preview(&owner);
    preview.SetDialogText(u"\\My Documents\\My Picture\\tall.bmp");
    EXPECT_EQ(IDOK, preview.DoModal());
    // COLORREF keeps red in its low byte while TwoColourBmp takes it in the high one, so the
    // expected values go through RGB().
    EXPECT_EQ(RGB(255, 0, 0), upper);
    EXPECT_EQ(RGB(0, 0, 255), lower);
    const RECT work = core::GetWorkArea();
    const int w = work.right - work.left, h = work.bottom - work.top;
    // The margins are 1/8 of the area below the 22-pixel title. For a 320 x 262 work area: left
    // 40, top 22 + 30 = 52, width 240, height 180.
    EXPECT_EQ(w / 8, picture.left);
    EXPECT_EQ(22 + (h - 22) / 8, picture.top);
    EXPECT_EQ(w * 3 / 4, picture.right - picture.left) << "3/4 of the width";
    EXPECT_EQ((h - 22) * 3 / 4, picture.bottom - picture.top) << "3/4 of the height: the aspect is not kept";
  }
}

TEST_F(PhotoTest, APictureThatCannotBeLoadedShowsTheErrorAndIsNotSent) {
  // Begins with the JPEG marker FF D8 and then breaks off, so the file looks like a JPEG but
  // cannot be decoded.
  PutFile("broken.jpg", {0xFF, 0xD8, 0x00, 0x01, 0x02});
  PutFile("big.bmp", TwoColourBmp(200, 200, 0x00FF00, 0x00FF00));
  // big.bmp is well formed, but its 200 * 200 = 40000 pixels exceed the 10000 set here.
  gdi::SetImageLimits(gdi::ImageLimits{100 * 100, 16u * 1024 * 1024});  // the loader's own limit
  Recorder owner;
  for (const char16_t* path : {u"\\My Documents\\My Picture\\broken.jpg", u"\\My Documents\\My Picture\\missing.gif",
                               u"\\My Documents\\My Picture\\big.bmp"}) {
    Script script;
    CString text;
    script.Then([&] {
      auto* box = FindOne<CPopupMsgDlg>();
      ASSERT_NE(box, nullptr);
      text = box->GetText();
      core::InjectKeyPress(VK_TSOFT1);
    });
    script.Start();
    CSendPhotoDlg preview(&owner);
    preview.SetDialogText(path);
    EXPECT_EQ(IDCANCEL, preview.DoModal()) << CString(path).ToUtf8();
    EXPECT_EQ(CString(u"The picture can't be load, Maybe you could delete some picture and try later!"), text);
  }
  // Back, whatever has the focus, is not sending.
  PutFile("ok.bmp", TwoColourBmp(4, 4, 0xFF0000, 0x0000FF));
  // ok.bmp has 16 pixels and passes the limit still in force, so IDCANCEL comes from the key and
  // not from a failed load.
  for (UINT key : {VK_TSOFT1, VK_TBACK}) {
    Script script;
    script.Then([key] { core::InjectKeyPress(key); });
    script.Start();
    CSendPhotoDlg preview(&owner);
    preview.SetDialogText(u"\\My Documents\\My Picture\\ok.bmp");
    EXPECT_EQ(IDCANCEL, preview.DoModal()) << key;
  }
  // No picture at all: the preview ends at once.
  CSendPhotoDlg empty(&owner);
  // No script is running to close this one, so a preview that waited for a key would hang the
  // test.
  EXPECT_EQ(IDCANCEL, empty.DoModal());
}

}  // namespace
