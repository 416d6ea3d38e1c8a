// The restart's services on the running system.
#include "config/restart_services.h"

#include "config/restart_flag.h"
#include "platform/process.h"
#include "platform/program_start.h"
#include "platform/temp_folder.h"
#include "platform/user_identity.h"

namespace tnv::config {
namespace {

#ifdef _WIN32
constexpr std::u16string_view kHelperFileName = u"TnvUacHelper.exe";
#else
constexpr std::u16string_view kHelperFileName = u"TnvUacHelper";
#endif

class SystemServices final : public RestartServices {
 public:
  [[nodiscard]] ErrorCode TempFolder(std::u16string& out) override { return platform::TempFolderPath(out); }
  // The config:: prefix picks the free function below; without it the name would find this member
  // and recurse without end.
  bool CurrentUserSidString(std::u16string& out) override { return config::CurrentUserSidString(out); }
  // The helper is looked for beside the running program: the path is cut at its last separator, of
  // either kind, and the helper's name is added. "C:\Tools\TnvConfig.exe" becomes
  // "C:\Tools\TnvUacHelper.exe".
  std::u16string HelperPath() override {
    std::u16string path = platform::CurrentProgramPath();
    const std::size_t separator = path.find_last_of(u"/\\");
    path.resize(separator == std::u16string::npos ? 0 : separator);
    path += platform::kPathSeparator;
    path += kHelperFileName;
    return path;
  }
  ErrorCode RunElevated(std::u16string_view program, std::u16string_view argument, std::u16string_view folder,
                        std::uint32_t& exitCode) override {
    return platform::RunProgramElevated(program, argument, folder, exitCode);
  }
  bool HasExplorer() override {
    std::u16string path;
    return platform::DesktopShellPath(path) == kErrSuccess;
  }
  [[nodiscard]] ErrorCode StartExplorer(std::u16string& path) override {
    // A nonzero code means no shell path was found; the caller then gets that error together with
    // a plain name in path, and nothing is started.
    if (const ErrorCode error = platform::DesktopShellPath(path)) {
      // No Explorer on this system: nothing to start again.
      path = u"explorer.exe";
      return error;
    }
    return platform::StartProgram(path);
  }
};

}  // namespace

// The object is built on the first call and then shared by all callers, who must not delete it.
RestartServices& SystemRestartServices() {
  static SystemServices services;
  return services;
}

// Succeeds only when the SID also resolves to an account; the account itself is dropped. On
// failure out keeps its old value.
bool CurrentUserSidString(std::u16string& out) {
  const std::u16string sid = platform::CurrentUserSid();
  platform::UserAccount account;
  if (sid.empty() || platform::LookupAccountBySid(sid, account) != kErrSuccess) return false;
  out = sid;
  return true;
}

RestartFlag& TheRestartFlag() {
  static RestartFlag flag;
  return flag;
}

}  // namespace tnv::config
