#pragma once

// The request table shared by the builder tests and the gateway catalogue
// tests: one row per request shape, with the fields the gateway expects.

#include <cstdint>
#include <functional>
#include <vector>

#include "net/packet.h"
#include "net/packet_builders.h"

namespace catalogue_test {

using Bytes = std::vector<std::uint8_t>;

struct Expected {
  short number;
  PacketFieldKind kind;
  Bytes data;  // the wire form of the data
};

struct Row {
  const char* name;
  std::function<PacketPtr()> build;
  short type;
  std::vector<Expected> fields;  // in ascending number order
};

extern HWND const kWindow;

inline const BYTE kPhoto[] = {0x00, 0xFF, 0xD8, 0x02, 0x00, 0x7F, 0x80};
inline const Bytes kPhotoBytes(std::begin(kPhoto), std::end(kPhoto));

// Texts outside ASCII: a Latin letter with accent (2 bytes), the euro sign
// (3 bytes), and a character outside the basic plane (a surrogate pair in
// UTF-16, 4 bytes in UTF-8).
inline constexpr const char16_t* kJose = u"Jos\u00e9";
inline constexpr const char* kJoseUtf8 = "Jos\xC3\xA9";
inline constexpr const char16_t* kEuro = u"5\u20ac";
inline constexpr const char* kEuroUtf8 = "5\xE2\x82\xAC";
inline constexpr const char16_t* kSmile = u"hi \U0001F600";
inline constexpr const char* kSmileUtf8 = "hi \xF0\x9F\x98\x80";
inline constexpr const char16_t* kCyrillic = u"\u0413\u0440\u0443\u043f\u043f\u0430";  // "Группа"
inline constexpr const char* kCyrillicUtf8 = "\xD0\x93\xD1\x80\xD1\x83\xD0\xBF\xD0\xBF\xD0\xB0";

// Every request shape the builders make.
std::vector<Row> BuilderRows();

}  // namespace catalogue_test
