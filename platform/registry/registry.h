#pragma once

// The device registry: two trees (HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER) of
// keys holding named values of type REG_DWORD, REG_SZ (UTF-16 with its
// terminator) and REG_BINARY. Key and value names are compared without
// regard to case and keep the spelling they were created with.
//
// The registry lives in memory and is saved as one file under the device
// root (device_root::SystemFolder()/registry.txt) after every change, by
// writing a temporary file and renaming it over the old one, so a crash
// never leaves a half-written registry; the file replaced is kept as the
// last good copy, which stands in when the file is found damaged. Keys under HKLM\System\State hold
// the system state values (Wi-Fi, active calls); they describe the running
// device and are never saved. The access mask of open/create is accepted
// and not enforced, as on the phone.

#include <functional>

#include "core/error_codes.h"
#include "core/sync.h"
#include "core/win_types.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u)))

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_BINARY 3u
#define REG_DWORD 4u

#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u
#define REG_OPTION_NON_VOLATILE 0u

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_ALL_ACCESS 0xF003Fu

// Opens an existing key. ERROR_FILE_NOT_FOUND when it does not exist.
LONG RegOpenKeyEx(HKEY key, LPCTSTR subKey, DWORD options, REGSAM access, PHKEY result);

// Opens a key, creating it (and any missing parents) first when needed.
// *disposition (optional) tells which happened.
LONG RegCreateKeyEx(HKEY key, LPCTSTR subKey, DWORD reserved, LPTSTR keyClass, DWORD options, REGSAM access,
                    void* security, PHKEY result, LPDWORD disposition);

// Reads a value. type and data are optional. With data null and size given,
// reports the size. When *size is smaller than the value, nothing is copied,
// *size becomes the size needed and the result is ERROR_MORE_DATA.
LONG RegQueryValueEx(HKEY key, LPCTSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);

// Writes (creates or replaces) a value. A REG_DWORD takes exactly 4 bytes.
LONG RegSetValueEx(HKEY key, LPCTSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size);

LONG RegDeleteValue(HKEY key, LPCTSTR valueName);

// The index-th value of the key (in an order that is stable while the key
// does not change). *nameChars is the name buffer's capacity in characters
// with the terminator, and becomes the name's length without it.
// ERROR_NO_MORE_ITEMS past the last value.
LONG RegEnumValue(HKEY key, DWORD index, LPTSTR name, LPDWORD nameChars, LPDWORD reserved, LPDWORD type, LPBYTE data,
                  LPDWORD size);

// Counts of the key's direct subkeys and values (each optional); every other
// argument may be null and is filled with 0 when given.
LONG RegQueryInfoKey(HKEY key, LPTSTR keyClass, LPDWORD classChars, LPDWORD reserved, LPDWORD subKeys,
                     LPDWORD maxSubKeyChars, LPDWORD maxClassChars, LPDWORD values, LPDWORD maxValueNameChars,
                     LPDWORD maxValueBytes, LPDWORD securityBytes, void* lastWriteTime);

LONG RegCloseKey(HKEY key);

// Reads one REG_DWORD, as the system state readers do: S_OK and *data, or a
// failure HRESULT when the key or value is missing or not a DWORD.
HRESULT RegistryGetDWORD(HKEY root, LPCTSTR subKey, LPCTSTR valueName, DWORD* data);

// Holds back the saving of the registry file while it lives: the changes
// made meanwhile are saved once, when the outermost batch ends. End() ends
// it early and gives the save's result. Use it on one thread.
class RegistrySaveBatch {
 public:
  RegistrySaveBatch();
  ~RegistrySaveBatch();
  RegistrySaveBatch(const RegistrySaveBatch&) = delete;
  RegistrySaveBatch& operator=(const RegistrySaveBatch&) = delete;
  LONG End();

 private:
  bool ended_ = false;
};

// Called with the error code whenever the registry file cannot be saved
// (disk full, folder gone): the values live on in memory but would be lost
// at the next start. It runs on the writing thread with the registry
// locked, so it must not call the registry (post a message instead). An
// empty function removes it.
void RegistrySetSaveFailedHandler(std::function<void(LONG)> handler);
