#pragma once

// Administration of the registry: what a test fixture (or a tool) needs on
// top of the program's API: seeding values, the system state values, the
// state of the last load, and a reset.

#include <filesystem>
#include <string>
#include <vector>

#include "registry/registry.h"

enum class RegistryLoadState {
  NotLoaded,  // nothing read yet since the last reset
  Empty,      // no registry file: a new device
  Loaded,     // the file was read whole
  Restored,   // the file was unreadable or missing; it was moved aside and the last good copy was read
  Corrupt,    // the file was unreadable and there is no good copy: moved aside, the registry is empty
};

struct RegistryStatus {
  RegistryLoadState state = RegistryLoadState::NotLoaded;
  std::string detail;  // why a file was refused, for the log and tests
};

// Loads the registry now (otherwise the first call loads it) and tells how
// the load went.
RegistryStatus RegistryGetStatus();

// The file the registry is saved to under the current device root.
std::filesystem::path RegistryFilePath();

// Forgets everything in memory (open handles become invalid) and the save
// failure handler; the next call reads the file again. A new device root has the same effect by itself.
void RegistryReset();

// Forgets everything and deletes the saved file.
void RegistryWipe();

// Seeding: creates the key when needed and writes the value.
LONG RegistrySeedDWORD(HKEY root, LPCTSTR subKey, LPCTSTR valueName, DWORD value);
LONG RegistrySeedString(HKEY root, LPCTSTR subKey, LPCTSTR valueName, LPCTSTR text);
LONG RegistrySeedBinary(HKEY root, LPCTSTR subKey, LPCTSTR valueName, const std::vector<BYTE>& data);

// The system state values live under HKLM\System\State; they are never
// saved, like the device's own. Setting one is a seed under that key.
LONG RegistrySetStateDWORD(LPCTSTR subKey, LPCTSTR valueName, DWORD value);

// How many times the registry file has been written (for tests that check a
// getter does not write).
unsigned long RegistrySaveCount();
