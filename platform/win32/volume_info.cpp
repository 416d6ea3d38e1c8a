/*
 * Answers questions about the volume or share behind a path: its root, its serial number and file
 * system, and the folder a network path has on its own server. The functions share no state, and
 * each writes its result only on success. The root that VolumeRootOf gives can be handed to
 * QueryVolume as it is.
 */
#include "platform/volume_info.h"

#include <windows.h>
#include <lm.h>
#include <winnetwk.h>

#include <vector>

#include "platform/text.h"
#include "platform/win32/wide.h"

namespace tnv::platform {

ErrorCode VolumeRootOf(std::u16string_view path, std::u16string& root) {
  const std::wstring wide = win32::Wide(path);
  std::vector<wchar_t> buffer(wide.size() + MAX_PATH);
  if (!::GetVolumePathNameW(wide.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()))) return ::GetLastError();
  root = win32::FromWide(buffer.data());
  return kErrSuccess;
}

ErrorCode QueryVolume(std::u16string_view root, VolumeInfo& out) {
  std::wstring wide = win32::Wide(root);
  // GetVolumeInformationW wants a root with its trailing backslash, so `C:` becomes `C:\` here.
  if (wide.empty() || wide.back() != L'\\') wide.push_back(L'\\');
  DWORD serial = 0;
  wchar_t fileSystem[MAX_PATH + 1] = {};
  if (!::GetVolumeInformationW(wide.c_str(), nullptr, 0, &serial, nullptr, nullptr, fileSystem, MAX_PATH + 1))
    return ::GetLastError();
  out.m_Serial = serial;
  out.m_FileSystemName = win32::FromWide(fileSystem);
  // The name must match exactly; on any other file system, callers are told not to take equal file
  // ids for the same file.
  out.m_FileIdsAreIdentities = out.m_FileSystemName == u"NTFS";
  return kErrSuccess;
}

// The share's own path on its server: the universal name of the path names
// the server and share, and the server's share table gives the share's local
// folder, under which the rest of the path lies.
ErrorCode NetworkServerPath(std::u16string_view path, std::u16string& serverPath) {
  const std::wstring wide = win32::Wide(path);
  std::vector<unsigned char> buffer(4096);
  DWORD size = static_cast<DWORD>(buffer.size());
  DWORD status = ::WNetGetUniversalNameW(wide.c_str(), UNIVERSAL_NAME_INFO_LEVEL, buffer.data(), &size);
  // The call has put the size it needs into `size`, so the second attempt gets a buffer that fits.
  if (status == ERROR_MORE_DATA) {
    buffer.resize(size);
    status = ::WNetGetUniversalNameW(wide.c_str(), UNIVERSAL_NAME_INFO_LEVEL, buffer.data(), &size);
  }
  std::u16string universal;
  if (status == NO_ERROR) {
    // The structure and the string it points to both lie in `buffer`, hence the copy.
    universal = win32::FromWide(reinterpret_cast<UNIVERSAL_NAME_INFOW*>(buffer.data())->lpUniversalName);
  } else if (path.size() > 2 && path[0] == u'\\' && path[1] == u'\\' && path[2] != u'?') {
    universal = std::u16string(path);
  } else {
    return kErrNotSupported;
  }
  // \\server\share\rest
  const std::size_t serverEnd = universal.find(u'\\', 2);
  if (serverEnd == std::u16string::npos) return kErrNotSupported;
  const std::size_t shareEnd = universal.find(u'\\', serverEnd + 1);
  // For `\\srv\data\a\b` the separators are at 5 and 10: the server is `\\srv`, the share `data`,
  // and the rest `\a\b` with its leading backslash.
  const std::u16string server = universal.substr(0, serverEnd);
  const std::u16string share = universal.substr(serverEnd + 1, shareEnd == std::u16string::npos ? std::u16string::npos
                                                                                                : shareEnd - serverEnd - 1);
  const std::u16string rest = shareEnd == std::u16string::npos ? std::u16string() : universal.substr(shareEnd);
  LPBYTE info = nullptr;
  std::wstring wideServer = win32::Wide(server);
  std::wstring wideShare = win32::Wide(share);
  // Level 2 is asked for because its record holds the share's local path.
  if (::NetShareGetInfo(wideServer.data(), wideShare.data(), 2, &info) != NERR_Success || info == nullptr)
    return kErrNotSupported;
  std::u16string local = win32::FromWide(reinterpret_cast<SHARE_INFO_2*>(info)->shi2_path);
  ::NetApiBufferFree(info);
  while (!local.empty() && local.back() == u'\\') local.pop_back();
  // With the local folder `D:\shares\data`, the example gives `D:\shares\data\a\b`; trailing
  // backslashes were cut because `rest` brings its own.
  serverPath = local + rest;
  return kErrSuccess;
}

}  // namespace tnv::platform
