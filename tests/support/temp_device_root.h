#pragma once

// A fresh device root in a temporary folder for one test; the registry and
// the data-protection key start empty and are dropped again afterwards. The
// one device root every test folder uses.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/device_root.h"
#include "crypt/data_protection.h"
#include "registry/registry_admin.h"

namespace test_support {

class TempDeviceRoot {
 public:
  TempDeviceRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zintu-root-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data())) path_ = made;
    device_root::SetRoot(path_);
    RegistryReset();
    DataProtectionReset();
  }
  ~TempDeviceRoot() {
    RegistryReset();
    DataProtectionReset();
    device_root::ResetRoot();
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDeviceRoot(const TempDeviceRoot&) = delete;
  TempDeviceRoot& operator=(const TempDeviceRoot&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
