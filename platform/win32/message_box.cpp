#include "platform/message_box.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/text.h"
#include "platform/win32/wide.h"

namespace tnv::platform {
namespace {

enum class ScriptedAnswer { None, Yes, No };

// TNV_MESSAGEBOX_ANSWER=yes|no answers without a dialog, on every platform,
// for scripts and end-to-end tests (a desktop-less session, Wine without a
// display, would otherwise wait on a box nobody sees).
ScriptedAnswer AnswerFromEnvironment() {
  const char* value = std::getenv("TNV_MESSAGEBOX_ANSWER");
  if (value == nullptr) return ScriptedAnswer::None;
  if (std::strcmp(value, "yes") == 0) return ScriptedAnswer::Yes;
  if (std::strcmp(value, "no") == 0) return ScriptedAnswer::No;
  return ScriptedAnswer::None;
}

class WindowsMessageBoxes final : public MessageBoxes {
 public:
  MessageBoxAnswer Show(std::u16string_view text, std::u16string_view caption, MessageBoxStyle style) override {
    const ScriptedAnswer scripted = AnswerFromEnvironment();
    if (scripted != ScriptedAnswer::None) {
      std::fprintf(stderr, "%s\n%s\n", Utf16ToUtf8(caption).c_str(), Utf16ToUtf8(text).c_str());
      std::fflush(stderr);
      if (style != MessageBoxStyle::YesNoWarning) return MessageBoxAnswer::Ok;
      return scripted == ScriptedAnswer::Yes ? MessageBoxAnswer::Yes : MessageBoxAnswer::No;
    }
    const UINT type = style == MessageBoxStyle::YesNoWarning ? (MB_ICONWARNING | MB_YESNO) : MB_ICONERROR;
    const int answer = ::MessageBoxW(nullptr, win32::Wide(text).c_str(), win32::Wide(caption).c_str(), type);
    if (style != MessageBoxStyle::YesNoWarning) return MessageBoxAnswer::Ok;
    return answer == IDYES ? MessageBoxAnswer::Yes : MessageBoxAnswer::No;
  }
};

}  // namespace

MessageBoxes& SystemMessageBoxes() {
  static WindowsMessageBoxes boxes;
  return boxes;
}

}  // namespace tnv::platform
