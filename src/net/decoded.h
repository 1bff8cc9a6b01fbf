#pragma once

// What a decoder of a received packet gives: the packet's record, or the
// reason it was refused. A refused packet changes nothing; the caller may
// log the reason (LogRefusal) so that nothing the gateway sent is lost
// without a trace.

#include <optional>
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

// A short English description of the reason, for the debug log.
const char* DescribeRefusal(DecodeRefusal refusal);

// Writes "packet <type> refused: <reason>" to the debug log.
void LogRefusal(short type, DecodeRefusal refusal);

template <typename T>
class Decoded {
 public:
  Decoded(T value) : m_value(std::move(value)) {}         // NOLINT: a record converts
  Decoded(DecodeRefusal refusal) : m_refusal(refusal) {}  // NOLINT: so does a refusal

  explicit operator bool() const { return m_value.has_value(); }
  const T& operator*() const { return *m_value; }
  const T* operator->() const { return &*m_value; }
  DecodeRefusal Refusal() const { return m_refusal; }

 private:
  std::optional<T> m_value;
  DecodeRefusal m_refusal = DecodeRefusal::kNone;
};
