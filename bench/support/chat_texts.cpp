/*
 * Builds chat input from fixed samples, with no gateway involved.
 */
#include "support/chat_texts.h"

#include <string>

#include "messaging/chat_message.h"

namespace bench_support {

CString ChatText(int i) {
  static const char* const kTexts[] = {
      "hi there :)",
      "are you coming tonight? we meet at the usual place at eight, bring the pictures ;)",
      "ok",
      "look at http://community.example.com/pages/profile?id=123456&view=full when you have a minute",
      "see you :) :) bye",
  };
  // The number keeps repeats of a sample apart: for i = 7, 7 % 5 is 2, giving "ok #7". A negative
  // i would index outside the array.
  return CString::FromUtf8(std::string(kTexts[i % 5]) + " #" + std::to_string(i));
}

ChatMessageRecord IncomingText(const CString& text) {
  ChatMessageRecord r;
  r.channel = 1;
  r.chatKind = 1;
  r.sender = u"alice";
  r.peer = u"me";
  r.messageKind = CHAT_MESSAGE_TEXT;
  r.text = text;
  return r;
}

}  // namespace bench_support
