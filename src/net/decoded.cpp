/*
 * Puts a refusal into words for the debug log in layers: a fixed phrase for the reason, the field
 * number and bound around it, then the packet type in front.
 */
#include "net/decoded.h"

#include <string>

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
  // Reached only by a value that is none of the enumerators.
  return "refused";
}

std::string DescribeRefused(const Refused& refused) {
  std::string text;
  if (refused.field != 0) text = "field " + std::to_string(refused.field) + ": ";
  text += DescribeRefusal(refused.reason);
  const std::string bound = std::to_string(refused.bound);
  // The bound reads differently for each reason: field 2 with kOutOfRange and bound 0 gives "field
  // 2: a number out of range (below 0)". The other reasons have no bound, so their 0 is not
  // printed.
  switch (refused.reason) {
    case DecodeRefusal::kBadWidth:
      text += " (not " + bound + " bytes)";
      break;
    case DecodeRefusal::kTooLong:
      text += " (over " + bound + " characters)";
      break;
    case DecodeRefusal::kOutOfRange:
      text += " (below " + bound + ")";
      break;
    default:
      break;
  }
  return text;
}

void LogRefusal(short type, const Refused& refused) {
  const std::string line = "packet " + std::to_string(type) + " refused: " + DescribeRefused(refused);
  WriteBugLog(line.c_str());
}
