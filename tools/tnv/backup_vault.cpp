/*
 * Keeps a vault folder of backups named by time: it picks new names, lists the backups oldest
 * first, records whether each one is finished and removes the oldest. All state is in the file
 * system, and a backup counts as unfinished exactly as long as its marker name exists. A caller
 * therefore has to call MarkUnfinished before a folder could be taken for a complete backup, and
 * MarkFinished only once it is complete. Listing and pruning rely on the fixed shape that
 * IsBackupName accepts and NewBackupName produces.
 */
#include "tools/tnv/backup_vault.h"

#include <algorithm>
#include <cstdio>

#include "drivers/backup_marker.h"
#include "links/delete_tree.h"
#include "links/path_style.h"
#include "platform/copy_item.h"
#include "platform/directory_walk.h"
#include "platform/links.h"
#include "platform/remove_directory.h"
#include "platform/text.h"
#include "tools/tnv/error_text.h"
#include "tools/tnv/tree_destination.h"

namespace tnv::tool {
namespace {

// Accepts ASCII digits only and refuses empty text, so a name that ends right after its underscore
// is not a backup name.
bool IsDigits(std::u16string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// Adds the separator only where the folder does not already end with one. An empty folder gives a
// path that starts with the separator.
std::u16string Join(const std::u16string& folder, std::u16string_view name) {
  std::u16string path = folder;
  const char16_t separator = Separator(kNativePathStyle);
  if (path.empty() || path.back() != separator) path += separator;
  path += name;
  return path;
}

// Orders "…_SS" before "…_SS_2" before "…_SS_10".
bool Earlier(const std::u16string& a, const std::u16string& b) {
  // The first 19 characters are zero-padded fields from year to second, so comparing them as text
  // orders them by time. A name without a suffix counts as 1, and suffixes are compared as
  // numbers, because as text "_10" would come before "_2". stoul gets digits only, at most six,
  // since the names have passed IsBackupName.
  const std::u16string_view baseA = std::u16string_view(a).substr(0, 19), baseB = std::u16string_view(b).substr(0, 19);
  if (baseA != baseB) return baseA < baseB;
  auto suffix = [](const std::u16string& s) -> unsigned long {
    return s.size() > 20 ? std::stoul(Utf16ToUtf8(std::u16string_view(s).substr(20))) : 1;
  };
  return suffix(a) < suffix(b);
}

// Every folder in `vault` named like a backup, finished or not, oldest first.
std::vector<std::u16string> ListBackupFolders(const std::u16string& vault) {
  std::vector<std::u16string> names;
  platform::DirectoryListing listing;
  // A vault that cannot be opened gives the same empty list as one without backups.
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
  // Sorting has to come before the vault path is joined on, because Earlier reads the time and the
  // suffix at fixed positions from the start of the string.
  std::sort(names.begin(), names.end(), Earlier);
  for (std::u16string& n : names) n = Join(vault, n);
  return names;
}

std::vector<std::u16string> BackupFoldersWhere(const std::u16string& vault, bool finished) {
  std::vector<std::u16string> backups = ListBackupFolders(vault);
  std::erase_if(backups, [finished](const std::u16string& path) { return IsFinishedBackup(path) != finished; });
  return backups;
}

}  // namespace

// Only the shape is checked, not whether the numbers make a real date. "2024-01-31_08-05-09" has
// 19 characters and passes, as does the same name with "_2" after it. The limit of 26 leaves room
// for an underscore and six digits.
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

std::u16string UnfinishedMarker(const std::u16string& backup) { return UnfinishedBackupMarker(backup); }

// Anything under the marker's name counts, even a link or a folder: a name
// the run did not make is no proof that a backup was finished.
bool IsFinishedBackup(const std::u16string& backup) { return !platform::NameExists(UnfinishedMarker(backup)); }

std::vector<std::u16string> ListBackups(const std::u16string& vault) { return BackupFoldersWhere(vault, true); }

std::vector<std::u16string> ListUnfinishedBackups(const std::u16string& vault) {
  return BackupFoldersWhere(vault, false);
}

bool MarkUnfinished(const std::u16string& backup, std::string& error) {
  const std::u16string marker = UnfinishedMarker(backup);
  const ErrorCode made = MarkBackupUnfinished(backup);
  if (made == kErrSuccess) return true;
  error = "cannot make the marker '" + Utf16ToUtf8(marker) + "' of the unfinished backup: " + ErrorText(made);
  return false;
}

// When the marker cannot be removed, the backup goes on being listed as unfinished, so
// PruneBackups neither counts nor deletes it.
bool MarkFinished(const std::u16string& backup, std::string& error) {
  const std::u16string marker = UnfinishedMarker(backup);
  const ErrorCode removed = MarkBackupFinished(backup);
  if (removed == kErrSuccess) return true;
  error = "the backup is complete, but its marker '" + Utf16ToUtf8(marker) + "' could not be removed: " +
          ErrorText(removed);
  return false;
}

// Tries the plain time stamp first, then "_2", "_3" and so on up to "_9999", and fails if all of
// them are taken. Nothing is created here, so the name is not reserved until the caller makes the
// folder or the marker.
bool NewBackupName(const std::u16string& vault, const platform::SystemTime& now, std::u16string& out,
                   std::string& error) {
  char stamp[64];
  // The padded widths give exactly the 19 characters that IsBackupName and Earlier expect.
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u_%02u-%02u-%02u", now.m_Year, now.m_Month, now.m_Day, now.m_Hour,
                now.m_Minute, now.m_Second);
  const std::u16string base = Join(vault, Utf8ToUtf16(stamp));
  out = base;
  // A marker without its folder (a run that ended before making it) still
  // takes the name: the new backup must not be taken for unfinished.
  auto taken = [](const std::u16string& path) {
    return platform::NameExists(path) || platform::NameExists(UnfinishedMarker(path));
  };
  for (unsigned n = 2; taken(out); ++n) {
    if (n > 9999) {
      error = "no free backup name in '" + Utf16ToUtf8(vault) + "'";
      return false;
    }
    out = base + u"_" + Utf8ToUtf16(std::to_string(n));
  }
  return true;
}

// Only finished backups count towards `keep`. With five of them and a `keep` of 3, the list is cut
// to its first two, which are the oldest, and those are deleted.
bool PruneBackups(const std::u16string& vault, std::size_t keep, const std::u16string& current,
                  const DeleteObserver& observer, std::string& error) {
  std::vector<std::u16string> backups = ListBackups(vault);
  // This return also protects the subtraction below, which is unsigned and would wrap if there
  // were fewer backups than `keep`.
  if (backups.size() <= keep) return true;
  backups.resize(backups.size() - keep);  // the oldest ones
  for (std::u16string& path : backups) {
    // The current backup can be among the oldest by name, for example after the clock was set
    // back. It is skipped without another being taken in its place, so one more than `keep` may
    // remain.
    if (path == current) continue;
    DeleteCounters counters;
    (void)DeleteTree(path, counters, observer);  // always "done"; whether it worked shows below
    // A directory that still holds something cannot be removed, so this error also covers what
    // DeleteTree left behind. The first failure ends the pruning, and the newer backups in the
    // list stay as they are.
    const ErrorCode removed = platform::RemoveDirectory(path);
    if (removed != kErrSuccess) {
      error = "cannot remove the old backup '" + Utf16ToUtf8(path) + "': " + ErrorText(removed);
      return false;
    }
  }
  return true;
}

}  // namespace tnv::tool
