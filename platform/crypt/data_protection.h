#pragma once

// Data protection: a secret is sealed for this device so that it can be
// stored (in the registry, a file) without being readable there.
//
// A sealed blob is AES-256-GCM under the device key:
//   "ZDP" 0x01 | 12-byte random nonce | ciphertext | 16-byte tag
// (the 4-byte header is authenticated too). The device key is 32 random
// bytes in device_root::SystemFolder()/device.key, created on first use
// with mode 0600 and put in place atomically, so it is never readable by
// others and never half written. A blob sealed under another key, cut
// short or changed in any byte fails to unprotect.

#include <filesystem>
#include <span>
#include <vector>

#include "core/win_types.h"

// Seals `plain`. FALSE when the key cannot be made or read.
BOOL CryptProtectData(std::span<const BYTE> plain, std::vector<BYTE>* blob);

// Opens a blob made by CryptProtectData on this device. FALSE (and *plain
// empty) when the blob does not authenticate.
BOOL CryptUnprotectData(std::span<const BYTE> blob, std::vector<BYTE>* plain);

// Overwrites a buffer that held a secret before it is freed.
void SecureZeroBytes(void* data, std::size_t size);

// The key file under the current device root.
std::filesystem::path DataProtectionKeyPath();

// Forgets the key held in memory; the next call reads the file again (a new
// device root has the same effect by itself).
void DataProtectionReset();
