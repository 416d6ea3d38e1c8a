// Pieces the helper's tests share: argument-file text, scripted message
// boxes, and a command table that records what ran.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message_box.h"
#include "platform/text.h"
#include "settings/tnv_settings.h"
#include "uachelper/command.h"

namespace tnv::test {

inline constexpr std::u16string_view kPlaceholderSid = u"S-0-0-00-0000000000-0000000000-0000000000-0000";

// One record as the writers write it: "-%c \"%s\" \"%s\"\n" and the user line.
inline std::u16string ArgRecord(char16_t letter, std::u16string_view path1, std::u16string_view path2,
                                std::u16string_view user) {
  std::u16string text = u"-";
  text.push_back(letter);
  text += u" \"";
  text += path1;
  text += u"\" \"";
  text += path2;
  text += u"\"\n";
  text += user;
  text += u"\n";
  return text;
}

// A literal's units, NULs inside it included (not its terminator).
template <std::size_t N>
std::u16string Units(const char16_t (&literal)[N]) {
  return std::u16string(literal, N - 1);
}

// UTF-16LE bytes of UTF-16 text, for files.
inline std::string LeBytes(std::u16string_view text) {
  std::string bytes;
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

struct ShownMessage {
  std::u16string m_Text;
  std::u16string m_Caption;
  platform::MessageBoxStyle m_Style;
};

class ScriptedMessageBoxes final : public platform::MessageBoxes {
 public:
  // Answers for the questions, in order; a question beyond them is answered No.
  std::deque<platform::MessageBoxAnswer> m_Answers;
  std::vector<ShownMessage> m_Shown;

  platform::MessageBoxAnswer Show(std::u16string_view text, std::u16string_view caption,
                                  platform::MessageBoxStyle style) override {
    m_Shown.push_back({std::u16string(text), std::u16string(caption), style});
    if (style != platform::MessageBoxStyle::YesNoWarning) return platform::MessageBoxAnswer::Ok;
    if (m_Answers.empty()) return platform::MessageBoxAnswer::No;
    const auto answer = m_Answers.front();
    m_Answers.pop_front();
    return answer;
  }
};

// What a recording command saw.
struct RecordedCommand {
  char16_t m_Letter = 0;
  std::u16string m_Path1;
  std::u16string m_Path2;
  std::u16string m_UserToken;
  TnvSettings m_Settings;
  RegistryRoot m_Root;
};

inline std::vector<RecordedCommand>& Recorded() {
  static std::vector<RecordedCommand> recorded;
  return recorded;
}

// The outcome the recording commands give, so that tests can see the result
// code follow them.
inline ErrorCode& RecordedOutcome() {
  static ErrorCode outcome = 0;
  return outcome;
}

template <char16_t Letter>
[[nodiscard]] ErrorCode RecordCommand(CommandCall& call) {
  Recorded().push_back({Letter, call.m_Path1, call.m_Path2, call.m_Context.m_UserToken,
                        call.m_Context.m_Store.Settings(), call.m_Context.m_Store.Root()});
  return RecordedOutcome();
}

// 'a' and 'b' record and set the result; 'q' records and leaves it.
inline const CommandEntry kRecordingCommands[] = {
    {u'a', &RecordCommand<u'a'>, true},
    {u'b', &RecordCommand<u'b'>, true},
    {u'q', &RecordCommand<u'q'>, false},
};

}  // namespace tnv::test
