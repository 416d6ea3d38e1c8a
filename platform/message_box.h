// The helper's few message boxes: the privilege error, the too-many-links
// error and the Explorer restart question. Callers go through the interface so
// that tests can script the answers.
#pragma once

#include <string_view>

namespace tnv::platform {

enum class MessageBoxStyle {
  IconError,     // an error with an OK button (MB_ICONERROR)
  YesNoWarning,  // a question with Yes and No (MB_ICONWARNING | MB_YESNO)
};

enum class MessageBoxAnswer { Ok, Yes, No };

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Shows the text under the caption, waits for the user and gives the answer.
  virtual MessageBoxAnswer Show(std::u16string_view text, std::u16string_view caption, MessageBoxStyle style) = 0;
};

// The system's message boxes. On Linux the message goes to standard error;
// a question is asked on the terminal when standard input and standard error
// are one, and answered No otherwise. The environment variable
// TNV_MESSAGEBOX_ANSWER=yes|no answers every question without asking (for
// scripts and end-to-end tests); the message is still printed.
MessageBoxes& SystemMessageBoxes();

// The answer TNV_MESSAGEBOX_ANSWER scripts: Yes or No, or Ok when it is unset
// or holds anything else (no scripted answer; ask as usual). Shared by both
// backends.
MessageBoxAnswer ScriptedMessageBoxAnswer();

}  // namespace tnv::platform
