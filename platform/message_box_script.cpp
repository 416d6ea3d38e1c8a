/*
 * Picks a message box answer from an environment variable: exactly "yes" or "no" counts, and
 * anything else, even "YES" or unset, gives Ok.
 */
#include <cstdlib>
#include <cstring>

#include "platform/message_box.h"

namespace tnv::platform {

MessageBoxAnswer ScriptedMessageBoxAnswer() {
  const char* value = std::getenv("TNV_MESSAGEBOX_ANSWER");
  if (value == nullptr) return MessageBoxAnswer::Ok;
  if (std::strcmp(value, "yes") == 0) return MessageBoxAnswer::Yes;
  if (std::strcmp(value, "no") == 0) return MessageBoxAnswer::No;
  return MessageBoxAnswer::Ok;
}

}  // namespace tnv::platform
