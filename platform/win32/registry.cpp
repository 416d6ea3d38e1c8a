// The settings store on Windows: the system registry itself. The machine
// hive's 32-bit view is the registry's own (KEY_WOW64_32KEY).
#include "platform/registry.h"

#include <windows.h>

#include <algorithm>

#include "platform/text.h"
#include "platform/upper_case.h"
#include "platform/win32/wide.h"

namespace tnv::platform {

// Sole owner of an opened key handle. It is held through a pointer and not copied, as a copy would
// close the same handle twice.
struct RegistryKey::Native {
  HKEY m_Key = nullptr;
  ~Native() {
    if (m_Key != nullptr) ::RegCloseKey(m_Key);
  }
};

namespace {

// These are predefined handles that need no closing, so they are used directly and never go
// through Adopt. A value outside the enumeration falls back to the current user's hive.
HKEY RootKey(RegistryHive hive) {
  switch (hive) {
    case RegistryHive::CurrentUser: return HKEY_CURRENT_USER;
    case RegistryHive::Users: return HKEY_USERS;
    case RegistryHive::LocalMachine: return HKEY_LOCAL_MACHINE;
  }
  return HKEY_CURRENT_USER;
}

// 0 leaves the choice of view to the system's default for this process. Opening, creating and
// deleting must all use the same view, or they may reach different keys.
REGSAM ViewFlag(RegistryView view) { return view == RegistryView::Wow64_32 ? KEY_WOW64_32KEY : 0; }

std::unique_ptr<RegistryKey::Native> Adopt(HKEY key) {
  auto native = std::make_unique<RegistryKey::Native>();
  native->m_Key = key;
  return native;
}

}  // namespace

// Defaulted here and not in the header because destroying or replacing a Native needs its full
// definition.
RegistryKey::RegistryKey() = default;
RegistryKey::~RegistryKey() = default;
RegistryKey::RegistryKey(RegistryKey&& other) noexcept = default;
RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept = default;

void RegistryKey::Close() { m_Native.reset(); }

// With null data and size 0 this only reports the type and size. Otherwise size holds the buffer's
// capacity on entry and the value's size on return: a 4-byte value read into 2 bytes gives
// kErrMoreData, size 4, and leaves type alone.
ErrorCode RegistryKey::QueryValue(std::u16string_view name, std::uint32_t& type, void* data, std::uint32_t& size) const {
  if (!m_Native) return kErrInvalidHandle;
  const std::wstring wideName = win32::Wide(name);
  // Size first, so that a value too large for the caller leaves the caller's
  // bytes as they were (the system may fill a short buffer partly).
  DWORD storedType = 0;
  DWORD needed = 0;
  LSTATUS status = ::RegQueryValueExW(m_Native->m_Key, wideName.c_str(), nullptr, &storedType, nullptr, &needed);
  if (status != ERROR_SUCCESS) return static_cast<ErrorCode>(status);
  if (data == nullptr && size == 0) {
    type = storedType;
    size = needed;
    return kErrSuccess;
  }
  if (needed > size) {
    size = needed;
    return kErrMoreData;
  }
  DWORD got = size;
  status = ::RegQueryValueExW(m_Native->m_Key, wideName.c_str(), nullptr, &storedType, static_cast<BYTE*>(data), &got);
  // The value may have grown between the two queries; the caller then learns the newer size and
  // can try again with a larger buffer.
  if (status == ERROR_MORE_DATA) size = got;
  if (status != ERROR_SUCCESS) return static_cast<ErrorCode>(status);
  type = storedType;
  size = got;
  return kErrSuccess;
}

ErrorCode RegistryKey::SetDwordValue(std::u16string_view name, std::uint32_t value) {
  if (!m_Native) return kErrInvalidHandle;
  const DWORD dword = value;
  return static_cast<ErrorCode>(::RegSetValueExW(m_Native->m_Key, win32::Wide(name).c_str(), 0, REG_DWORD,
                                                 reinterpret_cast<const BYTE*>(&dword), sizeof(dword)));
}

ErrorCode RegistryKey::SetStringValue(std::u16string_view name, std::u16string_view text) {
  if (!m_Native) return kErrInvalidHandle;
  const std::wstring wideText = win32::Wide(text);  // with its NUL, which is stored too
  // The size is in bytes and counts the NUL: "ab" is stored as (2 + 1) * 2 = 6 bytes.
  return static_cast<ErrorCode>(::RegSetValueExW(m_Native->m_Key, win32::Wide(name).c_str(), 0, REG_SZ,
                                                 reinterpret_cast<const BYTE*>(wideText.c_str()),
                                                 static_cast<DWORD>((wideText.size() + 1) * sizeof(wchar_t))));
}

ErrorCode RegistryKey::DeleteValue(std::u16string_view name) {
  if (!m_Native) return kErrInvalidHandle;
  return static_cast<ErrorCode>(::RegDeleteValueW(m_Native->m_Key, win32::Wide(name).c_str()));
}

// Values come in the order the registry gives them, unsorted. If a later read fails, out keeps
// those already read.
ErrorCode RegistryKey::EnumerateValues(std::vector<RegistryValue>& out) const {
  out.clear();
  if (!m_Native) return kErrInvalidHandle;
  DWORD maxName = 0;
  DWORD maxData = 0;
  LSTATUS status = ::RegQueryInfoKeyW(m_Native->m_Key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      &maxName, &maxData, nullptr, nullptr);
  if (status != ERROR_SUCCESS) return static_cast<ErrorCode>(status);
  // The reported maximum leaves out the terminating NUL, for which RegEnumValueW needs room.
  std::vector<wchar_t> name(maxName + 1);
  // Never an empty buffer: with no buffer at all the call reports a value's
  // size without copying it, and a value that grew since the query would then
  // seem to have arrived.
  std::vector<BYTE> data(std::max<DWORD>(maxData, 1));
  for (DWORD index = 0;; ++index) {
    // Both sizes are set anew on every pass, because the call overwrites them with the lengths of
    // the value just read.
    DWORD nameUnits = static_cast<DWORD>(name.size());
    DWORD dataSize = static_cast<DWORD>(data.size());
    DWORD type = 0;
    status = ::RegEnumValueW(m_Native->m_Key, index, name.data(), &nameUnits, nullptr, &type, data.data(), &dataSize);
    if (status == ERROR_NO_MORE_ITEMS) return kErrSuccess;
    if (status == ERROR_MORE_DATA) {
      // A value grew since the sizes were taken: take the new sizes, read again.
      name.resize(std::max<std::size_t>(name.size() * 2, 256));
      // The error does not tell which buffer was short, so both grow. At least doubling them on
      // each retry makes the loop reach a size that fits.
      data.resize(std::max<std::size_t>(data.size() * 2, dataSize));
      // Cancels the loop's increment so that the same value is read again. At index 0 the unsigned
      // counter wraps to its maximum, and the increment brings it back to 0.
      --index;
      continue;
    }
    if (status != ERROR_SUCCESS) return static_cast<ErrorCode>(status);
    if (dataSize > data.size()) {  // reported more than was copied: read it again
      data.resize(dataSize);
      --index;
      continue;
    }
    RegistryValue value;
    value.m_Name = win32::FromWide(name.data(), nameUnits);
    value.m_Type = type;
    // Only dataSize bytes belong to this value; the rest of the shared buffer may be left from an
    // earlier one.
    value.m_Data.assign(data.begin(), data.begin() + dataSize);
    out.push_back(std::move(value));
  }
}

// Names come back sorted without regard to case. After an error, out holds the names read so far,
// still unsorted.
ErrorCode RegistryKey::EnumerateSubKeys(std::vector<std::u16string>& out) const {
  out.clear();
  if (!m_Native) return kErrInvalidHandle;
  wchar_t name[kRegistryMaxKeyNameUnits + 1];
  for (DWORD index = 0;; ++index) {
    // In: the room including the NUL; out: the name's length without it. It therefore has to be
    // reset for each key.
    DWORD units = static_cast<DWORD>(std::size(name));
    const LSTATUS status = ::RegEnumKeyExW(m_Native->m_Key, index, name, &units, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) return static_cast<ErrorCode>(status);
    out.push_back(win32::FromWide(name, units));
  }
  std::sort(out.begin(), out.end(),
            [](const std::u16string& a, const std::u16string& b) { return CompareNoCase(a, b) < 0; });
  return kErrSuccess;
}

// Whatever out held is closed first, so after a failure it is a closed key and not the previous
// one.
ErrorCode OpenRegistryKey(RegistryHive hive, std::u16string_view subKey, RegistryAccess access, RegistryView view,
                          RegistryKey& out) {
  out.Close();
  const REGSAM sam = (access == RegistryAccess::ReadWrite ? KEY_READ | KEY_WRITE : KEY_READ) | ViewFlag(view);
  HKEY key = nullptr;
  const LSTATUS status = ::RegOpenKeyExW(RootKey(hive), win32::Wide(subKey).c_str(), 0, sam, &key);
  if (status != ERROR_SUCCESS) return static_cast<ErrorCode>(status);
  out.m_Native = Adopt(key);
  return kErrSuccess;
}

// Opens the key if it exists, otherwise creates it along with missing parents. As in
// OpenRegistryKey, out is closed first and stays closed on failure.
ErrorCode CreateRegistryKey(RegistryHive hive, std::u16string_view subKey, RegistryView view, RegistryKey& out) {
  out.Close();
  HKEY parent = RootKey(hive);
  std::u16string_view rest = subKey;
  RegistryKey userHive;
  if (hive == RegistryHive::Users) {
    // HKEY_USERS holds only the loaded hives: a SID without one is missing,
    // never created.
    const std::size_t slash = rest.find(u'\\');
    // For "S-1-5-18\Software\X" this opens "S-1-5-18", and "Software\X" is then created below it.
    // userHive has to live until that call, since parent is its handle.
    const ErrorCode error = OpenRegistryKey(hive, rest.substr(0, slash), RegistryAccess::ReadWrite, view, userHive);
    if (error != kErrSuccess) return error;
    parent = userHive.m_Native->m_Key;
    rest = slash == std::u16string_view::npos ? std::u16string_view{} : rest.substr(slash + 1);
  }
  HKEY key = nullptr;
  const LSTATUS status = ::RegCreateKeyExW(parent, win32::Wide(rest).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                           KEY_READ | KEY_WRITE | ViewFlag(view), nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return static_cast<ErrorCode>(status);
  out.m_Native = Adopt(key);
  return kErrSuccess;
}

ErrorCode DeleteRegistryKeyTree(RegistryHive hive, std::u16string_view subKey, RegistryView view) {
  std::u16string_view trimmed = subKey;
  while (!trimmed.empty() && trimmed.back() == u'\\') trimmed.remove_suffix(1);
  // An empty path would mean the root of the hive itself.
  if (trimmed.empty()) return kErrInvalidParameter;
  // A single component under Users is a whole user hive. Trimming came first so that "S-1-5-18\"
  // is refused just like "S-1-5-18".
  if (hive == RegistryHive::Users && trimmed.find(u'\\') == std::u16string_view::npos) return kErrInvalidParameter;
  // RegDeleteTreeW empties the key; RegDeleteKeyExW then removes the key
  // itself, in the chosen view.
  const std::wstring wide = win32::Wide(trimmed);
  HKEY key = nullptr;
  LSTATUS status = ::RegOpenKeyExW(RootKey(hive), wide.c_str(), 0, KEY_READ | KEY_WRITE | DELETE | ViewFlag(view), &key);
  if (status != ERROR_SUCCESS) return static_cast<ErrorCode>(status);
  status = ::RegDeleteTreeW(key, nullptr);
  ::RegCloseKey(key);
  if (status != ERROR_SUCCESS) return static_cast<ErrorCode>(status);
  // If this step fails, the key is still there but already emptied.
  return static_cast<ErrorCode>(::RegDeleteKeyExW(RootKey(hive), wide.c_str(), ViewFlag(view), 0));
}

ErrorCode RegistryFolderFault(std::u16string& folder) {
  // The Windows registry is the system's; no folder holds it.
  folder.clear();
  return kErrSuccess;
}

}  // namespace tnv::platform
