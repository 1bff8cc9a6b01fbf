#pragma once

// The client's persistent settings: one free function per registry value
// and direction under HKEY_LOCAL_MACHINE\SOFTWARE\zintu. Nothing is cached;
// every call opens the key, does one read or write and closes it again.
//
// int getters: when the key is missing they create it and write the value's
// "key missing" default (so EmoticonsSetting reads 1 on a new device but 0
// when the key exists without the value). Flags read as 0 or 1.
// Text getters never create the key; they read at most 518 bytes (258
// characters and the terminator) and fall back to the default otherwise.
// Setters return 0 or the registry error code.
//
// The saved password is sealed with the device's data protection and
// stored as REG_BINARY; an empty password is an empty REG_SZ. A REG_SZ
// password left in clear by an earlier installation is read as it is and
// replaced by the sealed form at the next write.

#include "afx/cstring.h"
#include "core/win_types.h"
#include "store/transport_mode.h"

// Capacity, in characters, of the buffers callers pass to the text getters.
inline constexpr int kSettingTextCapacity = 260;
// The longest text the getters read back whole; fields whose text is stored
// take no more.
inline constexpr int kSettingTextMaxChars = 258;

// ---- int values ----
int ReadConnectType();  // TRANSPORT_TCP or TRANSPORT_HTTP
LONG WriteConnectType(int value);
int ReadPasswordSetting();  // Save Password
LONG WritePasswordSetting(int value);
int ReadLoginSuccessRecord();
LONG WriteLoginSuccessRecord(int value);
int ReadMsnSetting();
LONG WriteMsnSetting(int value);
int ReadYahooSetting();
LONG WriteYahooSetting(int value);
int ReadGoogleTalkSetting();
LONG WriteGoogleTalkSetting(int value);
int ReadAimSetting();
LONG WriteAimSetting(int value);
int ReadShowOffline();
LONG WriteShowOffline(int value);
int ReadSoundSetting();
LONG WriteSoundSetting(int value);
int ReadEmoticonsSetting();
LONG WriteEmoticonsSetting(int value);
LONG WriteCacheSettings(int value);  // nothing reads it
int ReadSignIn();                    // sign in as invisible
LONG WriteSignIn(int value);

// ---- text values: (buffer, capacity in characters) ----
// The value with its terminator, cut to the capacity when the buffer is
// smaller than kSettingTextCapacity.
void ReadUsername(LPTSTR buffer, int capacity);
void ReadPassword(LPTSTR buffer, int capacity);
void ReadServer(LPTSTR buffer, int capacity);  // default: the built-in gateway host
void ReadPort(LPTSTR buffer, int capacity);    // default: "25"
void ReadSipAddress(LPTSTR buffer, int capacity);
void ReadSystemVersion(LPTSTR buffer, int capacity);  // default: "3.06"; never written

// The same reads, as a CString.
CString ReadUsername();
CString ReadPassword();
CString ReadServer();
CString ReadPort();
CString ReadSipAddress();
CString ReadSystemVersion();
// "PageHost": the host of the service's own pages, the only host that gets
// the client's page headers (the session id among them). Default: the
// gateway host (ReadServer).
CString ReadPageHost();

// At most 259 characters; empty when missing.
CString ReadCameraSettings();
// The edition marker, HKEY_CURRENT_USER\ControlPanel\home "ZintuVersion".
CString ReadInstalledVersion();
// The marker's value on a device of the VoIP (Wi-Fi) edition.
inline constexpr const char16_t* kVoipEditionMarker = u"ZU6VIZIVa305";

// "Username" and then "Password", with one open key. The caller passes an
// empty password when Save Password is off.
LONG WriteCredentials(LPCTSTR userName, LPCTSTR password);
LONG WritePassword(LPCTSTR password);
LONG WriteServerAndPort(LPCTSTR server, LPCTSTR port);
// The device's own gateway, which the wizard's TCP choice tests and puts
// back: "Built-in Server" and "Built-in Port", by default the built-in host
// and "25". Only preparing a device for another gateway (--gateway) writes
// them; a passed manual test never does.
CString ReadBuiltInServer();
CString ReadBuiltInPort();
LONG WriteBuiltInServerAndPort(LPCTSTR server, LPCTSTR port);
LONG WriteSipAddress(LPCTSTR address);
LONG WritePageHost(LPCTSTR host);
