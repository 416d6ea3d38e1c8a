#include "platform/message_box.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/text.h"
#include "platform/win32/wide.h"

namespace tnv::platform {
namespace {

class WindowsMessageBoxes final : public MessageBoxes {
 public:
  MessageBoxAnswer Show(std::u16string_view text, std::u16string_view caption, MessageBoxStyle style) override {
    // A scripted answer replaces the dialog: a desktop-less session, or Wine
    // without a display, would otherwise wait on a box nobody sees.
    const MessageBoxAnswer scripted = ScriptedMessageBoxAnswer();
    if (scripted != MessageBoxAnswer::Ok) {
      std::fprintf(stderr, "%s\n%s\n", Utf16ToUtf8(caption).c_str(), Utf16ToUtf8(text).c_str());
      std::fflush(stderr);
      if (style != MessageBoxStyle::YesNoWarning) return MessageBoxAnswer::Ok;
      return scripted;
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
