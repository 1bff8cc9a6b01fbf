#pragma once

// The phone's camera: SHCameraCapture takes one still picture with the first
// video device (V4L2 through libv4l2, which converts whatever the device
// delivers into RGB) and saves it as a BMP file in the device's picture
// folder ("\My Documents\My Picture"), returning its device path.
//
// The device is opened non-blocking and a frame is waited for at most
// kCameraFrameLimitMs (camera_frame.h).
//
// Results: S_OK with the path; HRESULT_FROM_WIN32(ERROR_RESOURCE_DISABLED)
// when there is no camera (no device, one that cannot capture, or one that
// gives no frame in time);
// E_OUTOFMEMORY when the picture does not fit in memory; E_INVALIDARG for a
// structure that is incomplete; E_FAIL for any other failure of the device.

#include <functional>
#include <string>

#include "core/error_codes.h"
#include "core/win_types.h"

// HRESULT_FROM_WIN32(ERROR_RESOURCE_DISABLED).
inline constexpr HRESULT kCameraDisabled = static_cast<HRESULT>(0x800710D5u);

inline constexpr int CAMERACAPTURE_MODE_STILL = 0;
inline constexpr int CAMERACAPTURE_STILLQUALITY_DEFAULT = 0;

struct SHCAMERACAPTURE {
  DWORD cbSize = 0;
  HWND hwndOwner = nullptr;
  TCHAR szFile[260] = {};           // receives the picture's device path
  LPCTSTR pszInitialDir = nullptr;  // null: the picture folder
  LPCTSTR pszDefaultFileName = nullptr;
  LPCTSTR pszTitle = nullptr;
  int StillQuality = CAMERACAPTURE_STILLQUALITY_DEFAULT;
  int VideoTypes = 0;
  DWORD nResolutionWidth = 0;  // 0: the device's choice
  DWORD nResolutionHeight = 0;
  DWORD nVideoTimeLimit = 0;
  int Mode = CAMERACAPTURE_MODE_STILL;
};

HRESULT SHCameraCapture(SHCAMERACAPTURE* capture);

namespace shell {

// The video device the camera uses ("/dev/video0" unless set; tests point
// it elsewhere). An empty path means no camera.
void SetCameraDevice(std::string path);
std::string GetCameraDevice();

// Tests stand in for the whole capture (the user taking or cancelling a
// picture, a device failing); an empty function restores the device.
using CameraCaptureFn = std::function<HRESULT(SHCAMERACAPTURE*)>;
void SetCameraCaptureForTests(CameraCaptureFn capture);

}  // namespace shell
