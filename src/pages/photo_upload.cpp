#include "pages/photo_upload.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "core/device_root.h"
#include "net/packet_builders.h"
#include "net/transport.h"

namespace photo_upload {

std::size_t MaxPhotoBytes() {
  // What the upload packet adds around the photo's bytes, measured on the
  // packet itself so the two limits can never drift apart.
  static const BYTE kNone = 0;
  const auto empty = BuildUploadPhoto(nullptr, 1, &kNone, 0, 1);
  const std::size_t overhead = empty ? empty->GetTotalSize() : CTransport::kSendBufferSize;
  return overhead < CTransport::kSendBufferSize ? CTransport::kSendBufferSize - overhead : 0;
}

ReadResult ReadPhoto(const CString& device_path, std::vector<BYTE>* bytes) {
  std::filesystem::path path;
  if (!device_root::MapPath(device_path.view(), &path)) return ReadResult::kUnreadable;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return ReadResult::kUnreadable;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return ReadResult::kUnreadable;
  if (size > MaxPhotoBytes()) return ReadResult::kTooLarge;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return ReadResult::kUnreadable;
  std::vector<BYTE> data(static_cast<std::size_t>(size));
  if (!data.empty() && std::fread(data.data(), 1, data.size(), file.get()) != data.size()) {
    return ReadResult::kUnreadable;
  }
  // A file that grew since its size was taken is refused as too large.
  if (std::fgetc(file.get()) != EOF) return ReadResult::kTooLarge;
  if (bytes) *bytes = std::move(data);
  return ReadResult::kOk;
}

}  // namespace photo_upload
