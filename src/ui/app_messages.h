#pragma once

// The program's private window messages. Worker threads only post them;
// windows of the UI thread mostly send them, so the receiver has acted when
// the call returns. WM_USER+402 and WM_USER+403 belong to the platform's
// soft-key bar and are not used here.

#include "core/message.h"
#include "net/transport_messages.h"
#include "voip/voip_messages.h"

// ---- Session ----
// Sent to the contact list screen when a group header was added. w: group id.
inline constexpr UINT WM_GROUP_ADDED = WM_USER + 222;
// Sent to the contact list screen when the mail count changed. w, l: 0.
inline constexpr UINT WM_MAIL_COUNT_CHANGED = WM_USER + 457;
// Sent to the contact list screen. w: contact id; l: the lParam of the
// WM_PACKET_ARRIVED being handled.
inline constexpr UINT WM_CONTACT_UPDATED = WM_USER + 464;

// ---- Screen toolkit and screens ----
// Sent by the edit inside a field control to that control. l: 1 focus
// gained, 0 lost.
inline constexpr UINT WM_EDIT_FOCUS = WM_USER + 100;
// Sent to the contact list screen. w: the text "Group Chat"; l: the group
// chat id (both UTF-16 strings).
inline constexpr UINT WM_OPEN_GROUP_CHAT = WM_USER + 200;
// Sent by the text entry dialog to its parent. l: the text (UTF-16 string).
inline constexpr UINT WM_TEXT_ENTERED = WM_USER + 450;
// Sent by a field control on button down; nobody acts on it. w: control id.
inline constexpr UINT WM_FIELD_PRESSED = WM_USER + 451;
// Sent by a field control to its dialog. w: control id.
inline constexpr UINT WM_FIELD_ACTIVATED = WM_USER + 452;
// Sent by a check box to its dialog. w: control id; l: the box's state.
inline constexpr UINT WM_CHECKBOX_CLICKED = WM_USER + 454;
// Sent by the chat tab bar to the contact list screen.
inline constexpr UINT WM_TAB_CHANGED = WM_USER + 455;
// Posted by the chat tab bar to the contact list screen. w, l: 0.
inline constexpr UINT WM_TAB_FOCUSED = WM_USER + 456;
// Sent by a message box to its parent on the confirming key. w, l: 0.
inline constexpr UINT WM_POPUP_CONFIRMED = WM_USER + 459;
// Sent by a message box to its parent when closed by Back, No, Close or
// Exit. w, l: 0.
inline constexpr UINT WM_POPUP_DISMISSED = WM_USER + 460;
// Sent by a progress window to its opener when cancelled or timed out.
// w: PROGRESS_TIMED_OUT when its time-out ended it, else 0 (Back, or the
// window closed with every screen); l: 0.
inline constexpr UINT WM_PROGRESS_CANCELLED = WM_USER + 462;
inline constexpr WPARAM PROGRESS_TIMED_OUT = 1;
// Sent by a text label with a link to the page viewer.
inline constexpr UINT WM_LINK_CLICKED = WM_USER + 466;
// Posted by the contact tree to the contact list screen. w, l: 0.
inline constexpr UINT WM_CONTACT_ACTIVATED = WM_USER + 468;

// Posted by the registry's save-failure handler to the main dialog: the
// settings could not be saved. w, l: 0.
inline constexpr UINT WM_SETTINGS_NOT_SAVED = WM_USER + 470;

static_assert(WM_USER == 1024, "application messages are numbered from WM_USER = 1024");
