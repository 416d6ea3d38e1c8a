/*
 * Prints a message on standard error and returns the answer a dialog would have given. Only the
 * yes/no style asks anything; other styles return Ok at once. A scripted answer is taken before
 * the terminal is tried, and without a terminal on both standard input and standard error the
 * answer is No.
 */
#include "platform/message_box.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/text.h"

namespace tnv::platform {
namespace {

// The terminal shows line ends as LF; the texts carry CR LF for the dialog.
std::string TerminalText(std::u16string_view text) {
  std::string out = Utf16ToUtf8(text);
  std::string::size_type pos = 0;
  while ((pos = out.find("\r\n", pos)) != std::string::npos) out.erase(pos, 1);
  return out;
}

// Only the first character after blanks decides: "  Yes" is a yes; an empty line, end of input or
// a read error is a no, as the capital N of the prompt promises.
bool ReadYes() {
  char line[64];
  if (std::fgets(line, sizeof(line), stdin) == nullptr) return false;
  const char* p = line;
  while (*p == ' ' || *p == '\t') ++p;
  return *p == 'y' || *p == 'Y';
}

class TerminalMessageBoxes final : public MessageBoxes {
 public:
  MessageBoxAnswer Show(std::u16string_view text, std::u16string_view caption, MessageBoxStyle style) override {
    std::fprintf(stderr, "%s\n%s\n", TerminalText(caption).c_str(), TerminalText(text).c_str());
    if (style != MessageBoxStyle::YesNoWarning) {
      std::fflush(stderr);
      return MessageBoxAnswer::Ok;
    }
    // Ok means "nothing scripted" here and falls through to the terminal.
    if (const MessageBoxAnswer scripted = ScriptedMessageBoxAnswer(); scripted != MessageBoxAnswer::Ok) return scripted;
    if (::isatty(STDIN_FILENO) != 1 || ::isatty(STDERR_FILENO) != 1) {
      std::fflush(stderr);
      return MessageBoxAnswer::No;  // nobody to ask: end nothing
    }
    std::fputs("[y/N] ", stderr);
    std::fflush(stderr);
    return ReadYes() ? MessageBoxAnswer::Yes : MessageBoxAnswer::No;
  }
};

}  // namespace

MessageBoxes& SystemMessageBoxes() {
  static TerminalMessageBoxes boxes;
  return boxes;
}

}  // namespace tnv::platform
