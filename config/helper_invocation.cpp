#include "config/helper_invocation.h"

#include "platform/copy_item.h"
#include "platform/text.h"
#include "settings/tnv_settings.h"
#include "settings/tnv_trace.h"

namespace tnv::config {

HelperInvocation::~HelperInvocation() {
  (void)m_Stream.Close();  // an abandoned invocation: its file is not run
}

bool HelperInvocation::AddHelperCommand(char16_t letter, std::u16string_view path1, std::u16string_view path2) {
  if (!m_Created) {
    m_QuotedFilePath.assign(1, u'"');
    if (m_Services.TempFolder(m_TemporaryFolder) != kErrSuccess) return false;
    m_QuotedFilePath += m_TemporaryFolder;
    m_QuotedFilePath += kArgumentFileName;
    if (Utf16Writer::Open(FilePath(), Utf16Writer::Form::Binary, false, m_Stream) != kErrSuccess) return false;
    m_Created = true;
  }
  if (!m_Stream.IsOpen()) return false;
  // "-%c \"%s\" \"%s\"\n"
  m_Stream.Write(u'-');
  m_Stream.Write(letter);
  m_Stream.Write(u" \"");
  m_Stream.Write(path1);
  m_Stream.Write(u"\" \"");
  m_Stream.Write(path2);
  m_Stream.Write(u"\"\n");
  std::u16string sid;
  if (m_Services.CurrentUserSidString(sid)) {
    m_Stream.Write(sid);
    m_Stream.Write(u'\n');
  } else {
    m_Stream.Write(kUnknownUserLine);
  }
  return true;
}

std::uint32_t HelperInvocation::RunHelper() {
  if (!m_Created) return kNoHelperExitCode;
  const ErrorCode written = m_Stream.Close();
  std::uint32_t exitCode = kNoHelperExitCode;
  if (written == kErrSuccess) {
    m_QuotedFilePath += u'"';
    // The helper gets the path as its one argument; the quotes are the
    // command line's business, so the platform adds them where it needs them.
    const std::u16string_view quoted(m_QuotedFilePath);
    const std::u16string_view argument = quoted.substr(1, quoted.size() - 2);
    if (m_Services.RunElevated(m_Services.HelperPath(), argument, m_TemporaryFolder, exitCode) != kErrSuccess)
      exitCode = kNoHelperExitCode;  // declined or not found: nothing to wait for
    m_QuotedFilePath.pop_back();
  }
  (void)platform::DeleteFileName(FilePath());  // gone in every case; a missing file is no failure
  TnvTrace(FilePath(), "\n");
  m_Created = false;
  return exitCode;
}

void ExplorerRestart(RestartFlag& flag, RestartServices& services) {
  if (flag.IsSet() && services.HasExplorer()) {
    HelperInvocation invocation(services);
    if (invocation.AddHelperCommand(u'z', kNotUsed, kNotUsed)) {
      const std::uint32_t exitCode = invocation.RunHelper();
      (void)exitCode;  // the restart never shows or uses the helper's result
      std::u16string explorer;
      if (const ErrorCode error = services.StartExplorer(explorer))
        TnvTrace("TnvConfig: '", explorer, "' ", TraceHex{error});
    }
    // Without an argument file the restart is abandoned: no helper is started
    // on nothing, and Explorer was never ended.
  }
  flag.Clear();
}

}  // namespace tnv::config
