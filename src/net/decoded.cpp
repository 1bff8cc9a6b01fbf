#include "net/decoded.h"

#include <cstdio>

#include "store/debug_log.h"

const char* DescribeRefusal(DecodeRefusal refusal) {
  switch (refusal) {
    case DecodeRefusal::kNone:
      return "not refused";
    case DecodeRefusal::kWrongType:
      return "not of the type read";
    case DecodeRefusal::kBadWidth:
      return "a number field of the wrong width";
    case DecodeRefusal::kMissing:
      return "a field it needs is missing";
    case DecodeRefusal::kOutOfRange:
      return "a number out of range";
    case DecodeRefusal::kTooLong:
      return "a text too long";
    case DecodeRefusal::kControlCharacter:
      return "a control character in a name";
  }
  return "refused";
}

void LogRefusal(short type, DecodeRefusal refusal) {
  char line[96];
  std::snprintf(line, sizeof(line), "packet %d refused: %s", type, DescribeRefusal(refusal));
  WriteBugLog(line);
}
