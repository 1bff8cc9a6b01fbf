#pragma once

// What a decoder of a received packet gives: the packet's record, or the
// reason it was refused. A refused packet changes nothing; the caller may
// log the reason (LogRefusal) so that nothing the gateway sent is lost
// without a trace.

#include <optional>
#include <string>
#include <utility>

enum class DecodeRefusal {
  kNone,              // not refused
  kWrongType,         // the packet is not of the decoder's type
  kBadWidth,          // a number field is present at another width than its own
  kMissing,           // a field the record cannot do without is absent or empty
  kOutOfRange,        // a number no record can hold (an id below 0, say)
  kTooLong,           // a text longer than the client keeps
  kControlCharacter,  // a name holding a control character
};

// Why a packet was refused: the reason, the field that broke it and the
// bound it broke (the width a number field must have, the longest text
// kept, the least number allowed).
struct Refused {
  constexpr Refused() = default;
  // NOLINTNEXTLINE: a bare reason is a refusal of the packet as a whole
  constexpr Refused(DecodeRefusal why, short fieldNumber = 0, long long limit = 0)
      : reason(why), field(fieldNumber), bound(limit) {}

  // The reason alone, where that is all a caller asks.
  constexpr operator DecodeRefusal() const { return reason; }  // NOLINT
  friend constexpr bool operator==(const Refused& a, DecodeRefusal b) { return a.reason == b; }
  friend constexpr bool operator==(const Refused&, const Refused&) = default;

  DecodeRefusal reason = DecodeRefusal::kNone;
  short field = 0;      // 0: the packet as a whole (its type)
  long long bound = 0;  // as the reason says; 0 where it has none
};

// A short English description of the reason, for the debug log.
const char* DescribeRefusal(DecodeRefusal refusal);
// The whole refusal: "field 3: a text too long (over 64 characters)".
std::string DescribeRefused(const Refused& refused);

// Writes "packet <type> refused: <what>" to the debug log.
void LogRefusal(short type, const Refused& refused);

template <typename T>
class Decoded {
 public:
  Decoded(T value) : m_value(std::move(value)) {}         // NOLINT: a record converts
  Decoded(DecodeRefusal refusal) : m_refusal(refusal) {}  // NOLINT: so does a refusal
  Decoded(Refused refusal) : m_refusal(refusal) {}        // NOLINT: with its field and bound

  explicit operator bool() const { return m_value.has_value(); }
  const T& operator*() const { return *m_value; }
  const T* operator->() const { return &*m_value; }
  const Refused& Refusal() const { return m_refusal; }

 private:
  std::optional<T> m_value;
  Refused m_refusal;
};
