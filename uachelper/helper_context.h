// What lives across the records of one helper run: the settings of the
// current record's user, the message module, the user interface the commands
// may use, and the result code that becomes the exit code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/error_codes.h"
#include "platform/message_box.h"
#include "platform/message_texts.h"
#include "settings/tnv_settings.h"

namespace tnv {

class ProcessControl;

// The result code before any command ran.
inline constexpr ErrorCode kInitialResult = 1;

struct HelperContext {
  HelperContext(SettingsStore& store, platform::MessageBoxes& boxes, ProcessControl& processes)
      : m_Store(store), m_Boxes(boxes), m_Processes(processes) {}

  SettingsStore& m_Store;
  platform::MessageBoxes& m_Boxes;
  ProcessControl& m_Processes;
  // The shell extension module, loaded as data for its texts; null when it
  // could not be loaded (the texts are then empty).
  std::unique_ptr<platform::MessageModule> m_Module;
  // The user named by the current record; empty before the first.
  std::u16string m_UserToken;
  ErrorCode m_Result = kInitialResult;

  // The configured user-interface language (the low 16 bits of "Language").
  std::uint16_t Language() const { return static_cast<std::uint16_t>(m_Store.Settings().Language & 0xFFFF); }
};

}  // namespace tnv
