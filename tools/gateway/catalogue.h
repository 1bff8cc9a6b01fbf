#pragma once

// The packet catalogue as the test gateway knows it: for every packet type
// its name, its direction and its fields with the width each is written at.
// With it the gateway
// - turns any packet into a readable form (type name, labelled fields) for
//   tests and for its own log; secrets (passwords, the challenge answer)
//   are never shown;
// - builds any reply or notification by name from a list of field values,
//   each written at the width the client decodes it with.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/packet.h"

namespace gateway {

// Which way a packet travels. PKT_MESSAGE goes both ways with different
// field widths, so it has one entry per direction.
enum class Direction { kToGateway, kToClient, kLocal };

// How a field's bytes are read and written.
enum class FieldType {
  kByte,        // 1 byte
  kShort,       // 2 bytes big-endian, signed
  kInt,         // 4 bytes big-endian, signed
  kText,        // UTF-8 without terminator
  kBytes,       // bytes as they are (images, the challenge, the session id)
  kShortOrInt,  // a short or an int, told apart by the length
};

enum class Secrecy { kPlain, kSecret };

struct FieldSpec {
  short number;
  FieldType type;
  const char* label;
  Secrecy secrecy = Secrecy::kPlain;
};

struct PacketSpec {
  short type;
  const char* name;  // "PKT_..."
  Direction direction;
  std::vector<FieldSpec> fields;

  const FieldSpec* FindField(short number) const;
};

// Every entry of the catalogue, in type order.
const std::vector<PacketSpec>& Catalogue();

// The entry for a type travelling in a direction. For a type that travels
// one way only the direction is not looked at. Null for an unknown type.
const PacketSpec* FindSpec(short type, Direction direction);
// By name: "PKT_CONTACT" or "CONTACT", upper case. Where a name has two
// entries, `direction` picks one.
const PacketSpec* FindSpec(std::string_view name, Direction direction = Direction::kToClient);

// "PKT_OK", or "type 1234" for a type the catalogue does not know.
std::string TypeName(short type);

// ---- Reading -------------------------------------------------------------------

struct DecodedField {
  short number = 0;
  std::string label;  // from the catalogue; "?" for an unknown number
  FieldType type = FieldType::kBytes;
  bool secret = false;
  bool wellFormed = true;           // false: the length does not fit the type
  std::int64_t number_value = 0;    // kByte, kShort, kInt, kShortOrInt
  std::string text;                 // kText (UTF-8)
  std::vector<std::uint8_t> bytes;  // the raw data, always

  // "3 display name=\"Zo\u00eb\"" style: number, label and value.
  std::string ToString() const;
};

struct DecodedPacket {
  short type = 0;
  short id = 0;
  std::string name;  // TypeName(type)
  bool known = false;
  std::vector<DecodedField> fields;

  const DecodedField* Find(short number) const;
  // One line: "PKT_LOGIN (200) id 5 {1 ...=1, 5 user name=\"bob\", ...}".
  std::string ToString() const;
};

// Decodes every field of the packet as the catalogue types it for that
// direction. Fields the catalogue does not list are kept as bytes.
DecodedPacket Decode(const CPacket& packet, Direction direction);
// Shorthand for the gateway's log of what a client sent.
inline std::string DescribeRequest(const CPacket& packet) { return Decode(packet, Direction::kToGateway).ToString(); }

// ---- Building --------------------------------------------------------------------

// A field value for building a packet by name. An integer or a text is
// written at the width the catalogue gives the field; raw bytes are written
// as they are, whatever the catalogue says (for misbehaving on purpose).
struct FieldValue {
  struct RawBytes {
    std::vector<std::uint8_t> data;
  };
  enum class Kind { kInteger, kText, kRaw };

  // A tagged value rather than a std::variant: GCC 12 at -O3 reports the
  // variant's moves inside initializer lists as maybe-uninitialized.
  short number;
  Kind kind;
  std::int64_t integer = 0;
  std::string text;
  std::vector<std::uint8_t> raw;

  FieldValue(short n, int v) : number(n), kind(Kind::kInteger), integer(v) {}
  FieldValue(short n, std::int64_t v) : number(n), kind(Kind::kInteger), integer(v) {}
  FieldValue(short n, const char* utf8) : number(n), kind(Kind::kText), text(utf8) {}
  FieldValue(short n, std::string utf8) : number(n), kind(Kind::kText), text(std::move(utf8)) {}
  FieldValue(short n, std::u16string_view text);
  FieldValue(short n, RawBytes bytes) : number(n), kind(Kind::kRaw), raw(std::move(bytes.data)) {}
};

inline FieldValue::RawBytes Raw(std::vector<std::uint8_t> data) { return {std::move(data)}; }

// Builds the named packet (owner window none, id `id`) with the given fields.
// Null with a reason in `error` when the name is unknown, a field number is
// not in the catalogue for that packet, or a value does not fit its field
// (text for a number, a number out of range for its width).
std::optional<CPacket> BuildPacket(std::string_view name, const std::vector<FieldValue>& fields, short id = 0,
                                   std::string* error = nullptr, Direction direction = Direction::kToClient);

// The same from one line of text, for the gateway's scripts:
//   PKT_CONTACT 1=42 3="Zo\u00eb" 13=1 4=hex:00ff
// Values: a decimal integer, a quoted text (\" and \\ escape), or hex:...
std::optional<CPacket> BuildPacketFromText(std::string_view line, short id = 0, std::string* error = nullptr);

}  // namespace gateway
