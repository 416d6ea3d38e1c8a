#include "platform/error_text.h"

namespace tnv::platform {

// Windows speaks in its own result codes: the words and the code.
std::string ErrorText(ErrorCode error) {
  if (const char* words = EngineErrorWords(error)) return std::string(words) + " (" + std::to_string(error) + ")";
  return "error " + std::to_string(error);
}

}  // namespace tnv::platform
