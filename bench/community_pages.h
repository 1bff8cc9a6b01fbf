#pragma once

// The generated community page the page benchmarks share: profile rows with
// a picture, styled text, entities, links and a special link, and a form
// every ten rows, up to the size asked for.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace bench_pages {

// One block of a typical page: a profile row with an image, styled text,
// entities, links, a special link and a line break.
inline std::string Block(int i) {
  const std::string n = std::to_string(i);
  return "<center><img src=\"http://img.test/a/" + n +
         ".jpg\" width=\"48\" height=\"48\"></center>\n"
         "<b>Member " +
         n +
         "</b> &amp; friends &lt;online&gt;<br>\n"
         "<p style=\"color:#255\">Status: writing a longer line of text about the day &copy; " +
         n +
         "</p>\n"
         "<a href=\"/profile.php?id=" +
         n + "\">Profile</a> | <a href=\"scrap.php?id=" + n +
         "\"><i>Scrapbook</i></a><br>\n"
         "<tag id=\"" +
         n + "\" type=\"2\">Add as contact</tag>\n";
}

inline std::string Form() {
  return "<form method=\"post\" action=\"post.php\">\n"
         "<input type=\"hidden\" name=\"sid\" value=\"abc\">\n"
         "<input type=\"text\" name=\"q\" alt=\"Search\" size=\"10\">\n"
         "<input type=\"checkbox\" name=\"c\" checked>Remember me\n"
         "<select name=\"s\"><option value=\"1\">One</option><option value=\"2\" selected>Two</option></select>\n"
         "<textarea name=\"t\" rows=\"3\">Hello</textarea>\n"
         "<input type=\"submit\" name=\"go\" value=\"Send\">\n</form>\n";
}

inline std::string CommunityPage(std::size_t target_bytes) {
  std::string page = "<html>\n<head>\n<title>Search results</title>\n</head>\n<body>\n";
  for (int i = 0; page.size() < target_bytes; ++i) {
    page += Block(i);
    if (i % 10 == 9) page += Form();
  }
  return page + "</body>\n</html>\n";
}

// `bytes` of one piece over and over (the last piece may go past them).
inline std::string Filled(const std::string& piece, std::size_t bytes) {
  std::string page;
  page.reserve(bytes + piece.size());
  while (page.size() < bytes) page += piece;
  return page;
}

// A picture as wide as the screen, then special links of one long word
// each, up to `bytes`.
inline std::string SpecialLinksPastTheEdge(std::size_t bytes) {
  const std::string picture = "<img src=\"http://img.test/w.gif\" width=\"240\" height=\"1\">";
  return picture + Filled("<tag type=\"2\" id=\"1\">" + std::string(200, 'w') + "</tag>\n", bytes - picture.size());
}

// A picture that leaves a room of a few characters at the end of its line,
// then one text run up to `bytes`: the text wraps in that room, so it
// starts the next line. Measured in the room first, it made a line of every
// character or two.
inline std::string TextInANarrowRoom(std::size_t bytes) {
  const std::string picture = "<img src=\"http://img.test/n.gif\" width=\"203\" height=\"1\">";
  return picture + Filled("a\n", bytes - picture.size());
}

// The shapes of a hostile page at the downloader's cap: the most elements
// (or tokens) a page of that size can ask for, one element per line, and
// the '<' floods that make the most tokens. Name and page.
inline std::vector<std::pair<std::string, std::string>> HostilePages(std::size_t bytes) {
  const std::string long_source = "http://img.test/" + std::string(400, 'x') + ".jpg";
  return {
      {"one-character lines", Filled("a\n", bytes)},
      {"text lines", Filled("a<br>\n", bytes)},
      {"text runs", Filled("a<>\n", bytes)},
      {"links", Filled("<a href=x>a</a>\n", bytes)},
      {"special links", Filled("</tag>\n", bytes)},
      // Each link comes where its line has no room left: after a picture as
      // wide as the screen, then after the link before it, which filled its
      // lines. Measured there, each character was a line of its own.
      {"special links past the right edge", SpecialLinksPastTheEdge(bytes)},
      // The same text as the one-character lines, beside a picture.
      {"text in a narrow room beside a picture", TextInANarrowRoom(bytes)},
      {"images", Filled("<img>\n", bytes)},
      {"images with long attributes",
       Filled("<img src=\"" + long_source + "\" width=\"1\" height=\"1\" hspace=\"0\">\n", bytes)},
      {"text inputs", Filled("<input>\n", bytes)},
      {"check boxes", Filled("<input type=\"checkbox\">a\n", bytes)},
      {"selects", Filled("<select><option>a</option></select>\n", bytes)},
      {"buttons", Filled("<input type=\"submit\" value=\"a\">\n", bytes)},
      {"'<' on one line", Filled("<", bytes)},
      {"'<' lines", Filled("<\n", bytes)},
      {"'<' with quotes", Filled("<\"<\"<\"\n", bytes)},
  };
}

}  // namespace bench_pages
