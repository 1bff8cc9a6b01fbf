#pragma once

// The photo a page's upload link sends to the gateway: read from its file
// whole, and refused before anything is sent when its upload packet would
// not fit the transport's send buffer.

#include <cstddef>
#include <vector>

#include "afx/cstring.h"
#include "core/win_types.h"

namespace photo_upload {

// The largest photo, in bytes, whose upload packet the transport accepts.
std::size_t MaxPhotoBytes();

enum class ReadResult {
  kOk,
  kTooLarge,    // larger than MaxPhotoBytes(); nothing was read
  kUnreadable,  // no such file, or it could not be read
};

// Reads the photo named by its device path.
ReadResult ReadPhoto(const CString& device_path, std::vector<BYTE>* bytes);

}  // namespace photo_upload
