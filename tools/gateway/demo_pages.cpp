/*
 * Builds a small community site in memory and registers it on the web server. Install renders the
 * fixed pages and pictures once, while the echo, user and file pages are made anew for each
 * request. Text from a request is split into pairs first, then decoded, and escaped only when it
 * is put into HTML. Pictures get absolute addresses from the host given; links between the pages
 * are relative, so the pages have to stay in the same directory.
 */
#include "demo_pages.h"

#include <cstdio>

namespace gateway::demo_pages {
namespace {

// A picture of 24 x 16 pixels in two colours (blue with a yellow box), as a GIF.
std::string LogoGif() {
  static const unsigned char kGif[] = {
      0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x18, 0x00, 0x10, 0x00, 0xf0, 0x00, 0x00, 0xff, 0xcc, 0x00, 0x33, 0x66, 0x99,
      0x21, 0xf9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x18, 0x00, 0x10, 0x00, 0x00, 0x02,
      0x20, 0x8c, 0x8f, 0xa9, 0xcb, 0xed, 0x0f, 0x63, 0x03, 0xb4, 0xda, 0x0b, 0x18, 0xde, 0x55, 0xf3, 0xed, 0x7d, 0x57,
      0x28, 0x76, 0x4b, 0x39, 0x9e, 0xa8, 0xa9, 0xac, 0xac, 0x04, 0xc7, 0xf2, 0x2c, 0x17, 0x00, 0x3b};
  // The length is passed because the picture contains zero bytes; built from the pointer alone,
  // the string would end at the first of them.
  return std::string(reinterpret_cast<const char*>(kGif), sizeof kGif);
}

// Makes text fit to stand between tags. Quotation marks pass through unchanged, so the result is
// not meant for attribute values. Line breaks become blanks, which keeps a value on one line of
// the page source.
std::string Escape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\n':
      case '\r':
        out += ' ';
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Returns -1 for anything but a hex digit, which Decode uses to tell a real escape from a plain
// percent sign.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes form encoding one byte at a time, so a UTF-8 character sent as several escapes comes
// together again. "a%20b+c" becomes "a b c". An incomplete or invalid escape is kept as it stands:
// "100%" and "%zz" come out unchanged.
std::string Decode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      // Skips the two digits; the loop's own step passes the percent sign.
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// Depends on nothing but the host, so it can be rendered once. Both forms lead to the echo page,
// which makes what the viewer submitted visible: the hidden field of the first one should come
// back as "sid is 5".
std::string IndexPage(const std::string& host) {
  const std::string logo = Address(host, kLogoPath);
  const std::string missing = std::string("http://") + kMissingHost + "/community/gone.gif";
  return "<html>\n<head>\n<title>Community</title>\n</head>\n<body>\n"
         "<center><img src=\"" +
         logo +
         "\" width=\"24\" height=\"16\"></center>\n"
         "<b>Welcome</b> to the community &amp; its pages.<br>\n"
         "<p style=\"color:red\">Red news</p>\n"
         "<u>Underlined</u> and plain text.<br>\n"
         "<a href=\"profile.html\">Mira's profile</a><br>\n"
         "<a href=\"scrapbook.html\">Scrapbook</a> | <a href=\"mail.html\">Mail</a><br>\n"
         "<img src=\"" +
         missing +
         "\" width=\"20\" height=\"20\">\n"
         "<a href=\"javascript:alert(1)\">Script link</a><br>\n"
         "<tag id=\"42\" type=\"2\">Choose Mira</tag><br>\n"
         "<tag type=\"3\">Upload a photo</tag><br>\n"
         "<tag type=\"4\" href=\"http://www.example.test/welcome\">Open the site</tag><br>\n"
         "<tag type=\"4\" href=\"file:///etc/passwd\">Open a file</tag>\n"
         "<form method=\"get\" action=\"echo.html\">\n"
         "<input type=\"hidden\" name=\"sid\" value=\"5\">\n"
         "<input type=\"text\" name=\"q\" alt=\"Search text\" size=\"10\">\n"
         "<input type=\"password\" name=\"pin\" size=\"7\">\n"
         "<select name=\"mood\">\n<option value=\"1\">Happy</option>\n<option value=\"2\" selected>Calm</option>\n"
         "<option value=\"3\">Busy</option>\n</select>\n"
         "<input type=\"checkbox\" name=\"c\">Remember me\n"
         "<input type=\"submit\" name=\"go\" value=\"Search\">\n"
         "</form>\n"
         "<form method=\"post\" action=\"echo.html\">\n"
         "<textarea name=\"note\" rows=\"2\" alt=\"Your note\">\n</textarea>\n"
         "<input type=\"submit\" name=\"send\" value=\"Send\">\n"
         "</form>\n"
         "&copy; community\n"
         "</body>\n</html>\n";
}

std::string ProfilePage(const std::string& host) {
  return "<html>\n<head>\n<title>Mira</title>\n</head>\n<body>\n"
         "<img src=\"" +
         Address(host, kPhotoPath) +
         "\" width=\"24\" height=\"16\">\n"
         "Mira, 24, likes long walks.<br>\n"
         "<a href=\"index.html\">Home</a>\n"
         "</body>\n</html>\n";
}

// The value of one name in the request's query ("" when absent).
std::string QueryValue(const HttpRequest& request, const std::string& name) {
  // The first pair of that name wins, and names are compared exactly. A name without a value gives
  // the same empty string as an absent one, so the callers' fallback names cover both.
  const std::size_t q = request.target.find('?');
  if (q == std::string::npos) return "";
  for (const auto& [key, value] : DecodeForm(request.target.substr(q + 1))) {
    if (key == name) return value;
  }
  return "";
}

// Escapes the title but inserts the body as markup, so callers must escape any request text they
// put into the body.
std::string Page(const std::string& title, const std::string& body) {
  return "<html>\n<head>\n<title>" + Escape(title) + "</title>\n</head>\n<body>\n" + body +
         "<a href=\"index.html\">Home</a>\n</body>\n</html>\n";
}

// The name goes to Page raw for the title and escaped for the body. Escaping it before the title
// too would turn "&" into "&amp;amp;". No account is looked up: any name gets a page with the same
// photo.
HttpResponse UserPage(const std::string& host, const HttpRequest& request) {
  std::string name = QueryValue(request, "name");
  if (name.empty()) name = "someone";
  return HttpResponse::Ok(Page(name, "<img src=\"" + Address(host, kPhotoPath) + "\" width=\"24\" height=\"16\">\n<b>" +
                                         Escape(name) +
                                         "</b><br>\nLikes chatting on the community.<br>\n"
                                         "<a href=\"scrapbook.html\">Scrapbook</a><br>\n"));
}

// The file name is only displayed, not looked up, so every name gets the same picture.
HttpResponse FilePage(const std::string& host, const HttpRequest& request) {
  std::string name = QueryValue(request, "name");
  if (name.empty()) name = "file";
  return HttpResponse::Ok(Page(name, "A file for you: <b>" + Escape(name) + "</b><br>\n<img src=\"" +
                                         Address(host, kPhotoPath) + "\" width=\"24\" height=\"16\"><br>\n"));
}

// The form posts to the echo page, so a new scrap is shown back to the sender but never added
// here.
std::string ScrapbookPage() {
  return Page("Scrapbook",
              "<b>Scrapbook</b><br>\n"
              "Alice: Nice photos from the trip!<br>\n"
              "Bruno: See you on Friday.<br>\n"
              "<form method=\"post\" action=\"echo.html\">\n"
              "<input type=\"text\" name=\"scrap\" alt=\"Write a scrap\" size=\"12\">\n"
              "<input type=\"submit\" name=\"post\" value=\"Post\">\n"
              "</form>\n");
}

// The unread count is fixed text that matches the two rows below; change them together.
std::string MailPage() {
  return Page("Mail",
              "<b>Inbox</b> (2 unread)<br>\n"
              "<a href=\"profile.html\">Mira</a>: Coffee tomorrow?<br>\n"
              "<a href=\"scrapbook.html\">Community</a>: Someone wrote in your scrapbook.<br>\n");
}

// A POST is read from its body alone, every other method from the query. "?sid=5&q=a%26b" gives
// the lines "sid is 5" and "q is a&amp;b", which a viewer shows as "a&b".
HttpResponse Echo(const HttpRequest& request) {
  const std::size_t q = request.target.find('?');
  const std::string query =
      request.method == "POST" ? request.body : (q == std::string::npos ? "" : request.target.substr(q + 1));
  std::string page = "<html>\n<head>\n<title>Echo</title>\n</head>\n<body>\n";
  page += "Method " + Escape(request.method) + "<br>\n";
  for (const auto& [name, value] : DecodeForm(query)) page += Escape(name) + " is " + Escape(value) + "<br>\n";
  page += "<a href=\"index.html\">Home</a>\n</body>\n</html>\n";
  return HttpResponse::Ok(page);
}

}  // namespace

// Puts nothing between the parts, so the path must begin with a slash. A port may be part of the
// host.
std::string Address(const std::string& host, const std::string& path) { return "http://" + host + path; }

std::string Encoded(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // Unsigned, because the shift below would otherwise give a negative index for bytes above 127
    // where char is signed. The two bytes of "é" become "%C3%A9": 0xC3 splits into 12 and 3, the
    // digits C and 3.
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
        b == '_' || b == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> DecodeForm(const std::string& query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t start = 0;
  while (start < query.size()) {
    // Splitting comes before decoding, so an encoded "%26" inside a value does not end the pair.
    std::size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(start, end - start);
    const std::size_t eq = pair.find('=');
    // Skips empty pieces: "a=1&&b=2" gives two pairs.
    if (!pair.empty()) {
      // Only the first equals sign separates: "a=b=c" gives "a" and "b=c". Without one, the whole
      // piece is the name and the value is empty.
      pairs.emplace_back(Decode(pair.substr(0, eq)), eq == std::string::npos ? "" : Decode(pair.substr(eq + 1)));
    }
    start = end + 1;
  }
  return pairs;
}

// Paths with fixed content are served as finished strings, the others get a function to call. Logo
// and photo are the same picture under two addresses, so a page can ask for either.
void Install(HttpServer& server, const std::string& host) {
  server.Serve(kIndexPath, IndexPage(host));
  server.Serve(kProfilePath, ProfilePage(host));
  server.Serve(kLogoPath, LogoGif(), "image/gif");
  server.Serve(kPhotoPath, LogoGif(), "image/gif");
  server.Handle(kEchoPath, Echo);
  server.Serve(kScrapbookPath, ScrapbookPage());
  server.Serve(kMailPath, MailPage());
  // The host is captured by copy because the handler runs after Install has returned, when the
  // caller's string may be gone.
  server.Handle(kUserPath, [host](const HttpRequest& r) { return UserPage(host, r); });
  server.Handle(kFilePath, [host](const HttpRequest& r) { return FilePage(host, r); });
}

}  // namespace gateway::demo_pages
