#pragma once

// The messages the session engine posts to windows. Its worker threads only
// post them; the main dialog forwards packet arrivals by sending.

#include "core/message.h"

// Posted by the connect thread when the gateway link is up. w, l: 0.
inline constexpr UINT WM_GATEWAY_CONNECTED = WM_USER + 102;
// Posted when the link or the data connection is lost. w, l: 0.
inline constexpr UINT WM_GATEWAY_LOST = WM_USER + 103;
// Posted when a request is too large to send; nobody acts on it. w, l: 0.
inline constexpr UINT WM_PACKET_TOO_LARGE = WM_USER + 207;
// Posted when an image download ends. l: 1 success, 0 failure.
inline constexpr UINT WM_IMAGE_DOWNLOADED = WM_USER + 301;
// Posted when a page download ends. w: byte count; l: 1 success, 0 failure.
inline constexpr UINT WM_PAGE_DOWNLOADED = WM_USER + 302;
// A packet is queued for the window. w: packet type; l: transaction id (low
// 16 bits). Posted by the transport; sent with the same w and l when the
// main dialog forwards it.
inline constexpr UINT WM_PACKET_ARRIVED = WM_USER + 303;
// Posted when the gateway answered a ping. w, l: 0.
inline constexpr UINT WM_PING_ANSWERED = WM_USER + 305;
// Posted to the login dialog when the login challenge arrived. w, l: 0.
inline constexpr UINT WM_LOGIN_CHALLENGE = WM_USER + 306;
// Posted to the main dialog. w: unread mail count.
inline constexpr UINT WM_MAIL_COUNT = WM_USER + 309;
