// The multi-item commands of the argument file: each reads its jobs and the
// driver lines that follow them, and runs its driver with the system's
// progress display.
#include "uachelper/driver_commands.h"

#include <memory>

#include "drivers/backup_marker.h"
#include "drivers/drivers.h"
#include "engine/plan/prepare.h"
#include "platform/links.h"
#include "platform/progress_dialog.h"
#include "uachelper/messages.h"

namespace tnv {
namespace {

// The Tempvault target buffer: the text and its terminator.
constexpr std::size_t kTargetUnits = 8192;

// One run of a command: COM for its whole length, the display, the settings
// of the record's user.
struct CommandRun {
  explicit CommandRun(CommandCall& call, std::u16string_view title) : m_Context(m_Bar) {
    m_Bar.SetTitle(title);
    m_Context.m_GFlags = call.m_Context.m_Store.Settings().gFlags;
  }

  platform::ComApartment m_Com;  // first in, last out
  Progressbar m_Bar;
  DriverContext m_Context;
};

// Reads one "%x" field and the separator after it.
std::int32_t ReadField(Utf16Reader& file, char16_t separator) {
  std::uint32_t value = 0;
  if (file.ScanHex32(value) && separator != 0) (void)file.Match(separator);
  return static_cast<std::int32_t>(value);
}

[[nodiscard]] ErrorCode RunSmartCopyCommand(CommandCall& call, OperationKind kind, std::u16string_view title) {
  FileInfoContainer job;
  (void)job.ReadJob(call.m_Args);  // a job read in part runs with what was read
  const WindowRect rect = ReadWindowRect(call.m_Args);
  CommandRun run(call, title);
  run.m_Context.m_Rect = rect;
  CopyStatistics statistics;
  FailureList failures;
  (void)SmartCopyDriver(job, kind, run.m_Context, statistics, failures);
  return 0;
}

}  // namespace

WindowRect ReadWindowRect(Utf16Reader& file) {
  WindowRect rect;
  rect.m_Left = ReadField(file, u',');
  rect.m_Top = ReadField(file, u',');
  rect.m_Right = ReadField(file, u',');
  rect.m_Bottom = ReadField(file, 0);
  file.SkipWhitespace();
  return rect;
}

std::u16string ReadTempvaultTarget(Utf16Reader& file) {
  std::u16string target;
  (void)file.ScanUntil(u'\n', target, kTargetUnits - 1);
  // A writer that ends its lines with CR LF must not give the path a CR.
  if (!target.empty() && target.back() == u'\r') target.pop_back();
  file.SkipWhitespace();
  return target;
}

ErrorCode CommandSmartCopy(CommandCall& call) { return RunSmartCopyCommand(call, kOpSmartCopy, u"Smart copy"); }

ErrorCode CommandSmartClone(CommandCall& call) { return RunSmartCopyCommand(call, kOpSmartClone, u"Smart clone"); }

ErrorCode CommandSmartMove(CommandCall& call) {
  FileInfoContainer job;
  (void)job.ReadJob(call.m_Args);
  const WindowRect rect = ReadWindowRect(call.m_Args);
  CommandRun run(call, u"Smart move");
  run.m_Context.m_Rect = rect;
  CopyStatistics statistics;
  FailureList failures;
  (void)SmartMoveDriver(job, run.m_Context, statistics, failures);
  return 0;
}

ErrorCode CommandMirror(CommandCall& call) {
  FileInfoContainer source;
  FileInfoContainer destination;
  (void)source.ReadJob(call.m_Args);
  (void)destination.ReadJob(call.m_Args);
  const WindowRect rect = ReadWindowRect(call.m_Args);
  CommandRun run(call, u"Smart mirror");
  run.m_Context.m_Rect = rect;
  CopyStatistics statistics;
  FailureList failures;
  (void)MirrorPairDriver(source, destination, run.m_Context, statistics, failures);
  return 0;
}

ErrorCode CommandTempvault(CommandCall& call) {
  FileInfoContainer previous;
  FileInfoContainer source;
  (void)previous.ReadJob(call.m_Args);
  // The rectangle is read but the Tempvault copy never places the window.
  (void)ReadWindowRect(call.m_Args);
  (void)source.ReadJob(call.m_Args);
  const std::u16string target = ReadTempvaultTarget(call.m_Args);
  CommandRun run(call, u"Tempvault copy");
  HelperContext& helper = call.m_Context;
  run.m_Context.m_TooManyLinks = [&helper](std::u16string_view path) { ShowTooManyLinks(helper, path); };
  // From before anything of the backup is made until it is usable, its
  // marker says it is unfinished, as tnv backup keeps it: a run cut short
  // must not pass for a finished backup to the next one. A backup that
  // cannot be marked is not made; a record without a target has no place
  // for a marker.
  const bool marks = !target.empty();
  if (marks) {
    if (const ErrorCode marked = MarkBackupUnfinished(target)) return marked;
  }
  CopyStatistics statistics;
  FailureList failures;
  const DriverOutcome outcome = TempvaultDriver(previous, source, target, run.m_Context, statistics, failures);
  // A cancelled run's folder stays marked: the user decides. Otherwise the
  // backup is usable (failed items included, as the log says), or there is
  // no folder to mark.
  if (!marks || (outcome.m_Cancelled && platform::NameExists(target))) return 0;
  return MarkBackupFinished(target);
}

}  // namespace tnv
