// What the Explorer restart needs of the system, behind one interface so
// that tests can watch the helper start without elevating anything.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error_codes.h"

namespace tnv::config {

class RestartServices {
 public:
  virtual ~RestartServices() = default;

  // The user's temporary folder with its trailing separator.
  [[nodiscard]] virtual ErrorCode TempFolder(std::u16string& out) = 0;
  // The string form of the current user's SID; false when it cannot be told.
  [[nodiscard]] virtual bool CurrentUserSidString(std::u16string& out) = 0;
  // The helper beside the running program.
  virtual std::u16string HelperPath() = 0;
  // Runs the helper elevated on `argument` in `folder` and waits for it.
  // Fails when no process was started (declined, helper or pkexec missing).
  [[nodiscard]] virtual ErrorCode RunElevated(std::u16string_view program, std::u16string_view argument,
                                              std::u16string_view folder, std::uint32_t& exitCode) = 0;
  // Whether the system has an Explorer to restart. Without one (Linux) the
  // helper's restart record would do nothing, so the user is not asked.
  virtual bool HasExplorer() { return true; }
  // Starts Explorer; `path` receives the program that was (or would have
  // been) started, for the trace.
  [[nodiscard]] virtual ErrorCode StartExplorer(std::u16string& path) = 0;
};

// The real system's services.
RestartServices& SystemRestartServices();

// CurrentUserSidString: the SID of the user the program runs as, but only
// when the account behind it can be looked up (a user whose account cannot
// be looked up gets the placeholder line).
[[nodiscard]] bool CurrentUserSidString(std::u16string& out);

}  // namespace tnv::config
