#include "tools/tnv/backup_vault.h"

#include <algorithm>
#include <cstdio>

#include "links/delete_tree.h"
#include "links/path_style.h"
#include "platform/directory_walk.h"
#include "platform/links.h"
#include "platform/remove_directory.h"
#include "platform/text.h"
#include "tools/tnv/error_text.h"
#include "tools/tnv/tree_destination.h"

namespace tnv::tool {
namespace {

bool IsDigits(std::u16string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

std::u16string Join(const std::u16string& folder, std::u16string_view name) {
  std::u16string path = folder;
  const char16_t separator = Separator(kNativePathStyle);
  if (path.empty() || path.back() != separator) path += separator;
  path += name;
  return path;
}

// Orders "…_SS" before "…_SS_2" before "…_SS_10".
bool Earlier(const std::u16string& a, const std::u16string& b) {
  const std::u16string_view baseA = std::u16string_view(a).substr(0, 19), baseB = std::u16string_view(b).substr(0, 19);
  if (baseA != baseB) return baseA < baseB;
  auto suffix = [](const std::u16string& s) -> unsigned long {
    return s.size() > 20 ? std::stoul(Utf16ToUtf8(std::u16string_view(s).substr(20))) : 1;
  };
  return suffix(a) < suffix(b);
}

}  // namespace

bool IsBackupName(std::u16string_view name) {
  // YYYY-MM-DD_HH-MM-SS, then perhaps _N.
  if (name.size() < 19) return false;
  static constexpr std::u16string_view kShape = u"dddd-dd-dd_dd-dd-dd";
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = name[i] >= u'0' && name[i] <= u'9';
    if (kShape[i] == u'd' ? !digit : name[i] != kShape[i]) return false;
  }
  if (name.size() == 19) return true;
  return name[19] == u'_' && IsDigits(name.substr(20)) && name.size() <= 26;
}

bool EnsureVault(const std::u16string& vault, std::string& error) {
  if (platform::NameExists(vault)) return true;
  const ErrorCode made = platform::MakeDirectory(vault);
  if (made == kErrSuccess) return true;
  error = "cannot make the vault '" + Utf16ToUtf8(vault) + "': " + ErrorText(made);
  return false;
}

std::vector<std::u16string> ListBackups(const std::u16string& vault) {
  std::vector<std::u16string> names;
  platform::DirectoryListing listing;
  if (listing.Open(vault, /*follow=*/true) != kErrSuccess) return {};
  const platform::NativeChar* name = nullptr;
  std::size_t length = 0;
  ErrorCode error = kErrSuccess;
  while (listing.Next(name, length, error)) {
    const std::u16string wide = platform::NativeNameToUtf16(platform::NativeName(name, length));
    if (!IsBackupName(wide)) continue;
    platform::ItemStatus status;
    // Only real folders: a link named like a backup is none of ours.
    if (listing.Status(name, status) == kErrSuccess && (status.m_Attributes & (kAttrDirectory | kAttrReparsePoint)) == kAttrDirectory)
      names.push_back(wide);
  }
  std::sort(names.begin(), names.end(), Earlier);
  for (std::u16string& n : names) n = Join(vault, n);
  return names;
}

bool NewBackupName(const std::u16string& vault, const platform::SystemTime& now, std::u16string& out,
                   std::string& error) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u_%02u-%02u-%02u", now.m_Year, now.m_Month, now.m_Day, now.m_Hour,
                now.m_Minute, now.m_Second);
  const std::u16string base = Join(vault, Utf8ToUtf16(stamp));
  out = base;
  for (unsigned n = 2; platform::NameExists(out); ++n) {
    if (n > 9999) {
      error = "no free backup name in '" + Utf16ToUtf8(vault) + "'";
      return false;
    }
    out = base + u"_" + Utf8ToUtf16(std::to_string(n));
  }
  return true;
}

bool PruneBackups(const std::u16string& vault, std::size_t keep, const std::u16string& current,
                  const DeleteObserver& observer, std::string& error) {
  std::vector<std::u16string> backups = ListBackups(vault);
  if (backups.size() <= keep) return true;
  backups.resize(backups.size() - keep);  // the oldest ones
  for (std::u16string& path : backups) {
    if (path == current) continue;
    DeleteCounters counters;
    (void)DeleteTree(path, counters, observer);  // always "done"; whether it worked shows below
    const ErrorCode removed = platform::RemoveDirectory(path);
    if (removed != kErrSuccess) {
      error = "cannot remove the old backup '" + Utf16ToUtf8(path) + "': " + ErrorText(removed);
      return false;
    }
  }
  return true;
}

}  // namespace tnv::tool
