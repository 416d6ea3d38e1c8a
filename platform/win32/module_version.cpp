#include "platform/module_version.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/win32/wide.h"

namespace tnv::platform {
namespace {

// A module loaded only for reading its resources, released on every path.
class DataModule {
 public:
  explicit DataModule(const std::wstring& name) {
    m_Module = ::GetModuleHandleW(name.c_str());
    if (m_Module == nullptr) {
      m_Module = ::LoadLibraryExW(name.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
      m_Owned = m_Module != nullptr;
    }
  }
  DataModule(const DataModule&) = delete;
  DataModule& operator=(const DataModule&) = delete;
  ~DataModule() {
    if (m_Owned) ::FreeLibrary(m_Module);
  }
  HMODULE Get() const { return m_Module; }

 private:
  HMODULE m_Module = nullptr;
  bool m_Owned = false;
};

}  // namespace

ErrorCode ReadModuleVersion(std::u16string_view module, ModuleVersionInfo& out) {
  out = ModuleVersionInfo{};
  const DataModule loaded(win32::Wide(module));
  if (loaded.Get() == nullptr) return ::GetLastError();

  // The version resource of the module itself: a module loaded as data has
  // no file name the loader would give, so the resource is read from the
  // mapped image in either case.
  HRSRC found = ::FindResourceW(loaded.Get(), MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION);
  if (found == nullptr) return ::GetLastError();
  const DWORD size = ::SizeofResource(loaded.Get(), found);
  HGLOBAL data = ::LoadResource(loaded.Get(), found);
  const void* bytes = data != nullptr ? ::LockResource(data) : nullptr;
  if (size == 0 || bytes == nullptr) return ERROR_RESOURCE_DATA_NOT_FOUND;
  // A writable copy with room behind it, as the version queries expect.
  std::vector<unsigned char> resource(static_cast<std::size_t>(size) * 2);
  std::memcpy(resource.data(), bytes, size);

  void* fixed = nullptr;
  UINT fixedSize = 0;
  if (!::VerQueryValueW(resource.data(), L"\\", &fixed, &fixedSize) || fixedSize < sizeof(VS_FIXEDFILEINFO))
    return ERROR_RESOURCE_TYPE_NOT_FOUND;
  const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
  out.m_Signature = info->dwSignature;
  out.m_StructVersion = info->dwStrucVersion;
  out.m_FileVersionMS = info->dwFileVersionMS;
  out.m_FileVersionLS = info->dwFileVersionLS;
  out.m_ProductVersionMS = info->dwProductVersionMS;
  out.m_ProductVersionLS = info->dwProductVersionLS;
  out.m_FileFlagsMask = info->dwFileFlagsMask;
  out.m_FileFlags = info->dwFileFlags;
  out.m_FileOS = info->dwFileOS;
  out.m_FileType = info->dwFileType;
  out.m_FileSubtype = info->dwFileSubtype;
  out.m_FileDateMS = info->dwFileDateMS;
  out.m_FileDateLS = info->dwFileDateLS;

  void* translation = nullptr;
  UINT translationSize = 0;
  if (::VerQueryValueW(resource.data(), L"\\VarFileInfo\\Translation", &translation, &translationSize) &&
      translationSize >= 4) {
    const auto* entry = static_cast<const WORD*>(translation);
    out.m_HasTranslation = true;
    out.m_Language = entry[0];
    out.m_CodePage = entry[1];
  }
  return ERROR_SUCCESS;
}

}  // namespace tnv::platform
