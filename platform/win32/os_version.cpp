#include "platform/os_version.h"

#include <windows.h>

#include "platform/win32/wide.h"

namespace tnv::platform {
namespace {

// GetVersionExW reports the release the program's manifest declares support
// for; the helper's manifest lists Windows 10, so it sees 10.0 there.
OsVersionInfo QueryOsVersion() {
  OsVersionInfo info;
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  const BOOL ok = ::GetVersionExW(&version);
#pragma GCC diagnostic pop
  if (!ok) return info;
  info.m_MajorVersion = version.dwMajorVersion;
  info.m_MinorVersion = version.dwMinorVersion;
  info.m_BuildNumber = version.dwBuildNumber;
  info.m_PlatformId = version.dwPlatformId;
  info.m_Description = win32::FromWide(version.szCSDVersion);
  return info;
}

}  // namespace

const OsVersionInfo& RunningOsVersion() {
  static const OsVersionInfo info = QueryOsVersion();
  return info;
}

}  // namespace tnv::platform
