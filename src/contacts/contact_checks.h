#pragma once

// What the contact screens accept from the user before anything is sent or
// stored: a mobile number is digits (after an optional leading '+'), a user
// name is one word without control characters, a group id is a whole number
// of 0 or more. Each check names the fault in a text the screen can show.
// What the gateway sends is checked only for what could not be kept safely
// (IsReceivedName, and the decoders in net/).

#include "afx/cstring.h"

namespace contact_checks {

inline constexpr int kMaxMobileDigits = 20;
inline constexpr int kMaxUserNameLength = 128;
inline constexpr int kMaxDisplayNameLength = 100;

// 1 to 20 digits, after an optional '+'; nothing else.
bool IsMobileNumber(const CString& text);
// 1 to 128 characters, no blank, no control character and no ';' (the
// gateway's list separator).
bool IsUserName(const CString& text);
// At most 100 characters and no control character (may be empty).
bool IsDisplayName(const CString& text);
// A name the gateway sent (a requester, an identity): 1 to 259 characters
// without a control character. Blanks and ';' are the gateway's business:
// what it confirmed is taken, only what could not be kept safely is not.
bool IsReceivedName(const CString& text);
// The decimal text of a group id, 0 or more; false for anything else.
bool ParseGroupId(const CString& text, int* groupId);

// The texts shown when a check fails.
inline constexpr const char16_t* kBadMobileNumber =
    u"The mobile number may hold digits only (at most 20), after an optional '+'.";
inline constexpr const char16_t* kBadUserName =
    u"The user name may not hold blanks, ';' or control characters (at most 128 characters).";
inline constexpr const char16_t* kBadDisplayName =
    u"The display name may not hold control characters (at most 100 characters).";
inline constexpr const char16_t* kBadGroup = u"That group cannot be used.";
inline constexpr const char16_t* kBadReply = u"The gateway's answer could not be read.";

}  // namespace contact_checks
