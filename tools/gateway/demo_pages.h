#pragma once

// The community pages the test gateway's web server serves: a small site
// that uses every element kind the client's page viewer shows, a second
// page to follow a link to, a form target that echoes what it received,
// pictures, and each special link. Tests and the demo gateway install it on
// the web server; page and picture addresses name the host given, which the
// client must reach on port 80 (the tests map it through the resolver
// override).

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "http_server.h"

namespace gateway::demo_pages {

// Paths of the pages and pictures.
inline constexpr const char* kIndexPath = "/community/index.html";
inline constexpr const char* kProfilePath = "/community/profile.html";
inline constexpr const char* kEchoPath = "/community/echo.html";
inline constexpr const char* kLogoPath = "/community/logo.gif";
inline constexpr const char* kPhotoPath = "/community/photo.gif";
// A user's profile ("?name=USER"), the scrapbook, the mail inbox and a
// received file ("?name=FILE").
inline constexpr const char* kUserPath = "/community/user.html";
inline constexpr const char* kScrapbookPath = "/community/scrapbook.html";
inline constexpr const char* kMailPath = "/community/mail.html";
inline constexpr const char* kFilePath = "/community/file.html";
// A picture on a host nobody answers for: its download fails.
inline constexpr const char* kMissingHost = "nowhere.invalid";

// The whole address of a path on the host.
std::string Address(const std::string& host, const std::string& path);

// Serves the pages on the server; addresses in them name host.
void Install(HttpServer& server, const std::string& host);

// Text for a query value: everything but letters, digits and "-._~" as
// "%XX".
std::string Encoded(const std::string& text);

// Splits a form's query or body ("a=1&b=%20") into decoded pairs, in order:
// "%XX" becomes the byte, "+" a blank; bytes are UTF-8.
std::vector<std::pair<std::string, std::string>> DecodeForm(const std::string& query);

}  // namespace gateway::demo_pages
