/*
 * Writes UTF-16 text to standard output as UTF-8, and lets the process outlive the reader of that
 * output.
 */
#include "platform/console_output.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/text.h"

namespace tnv::platform {

void PrintToConsole(std::u16string_view text) {
  const std::string bytes = Utf16ToUtf8(text);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

void KeepRunningWhenOutputCloses() {
  struct sigaction action {};
  // Process-wide: a write to a closed pipe then fails with EPIPE instead of ending the process.
  action.sa_handler = SIG_IGN;
  ::sigemptyset(&action.sa_mask);
  (void)::sigaction(SIGPIPE, &action, nullptr);  // fails only for a bad signal number
}

}  // namespace tnv::platform
