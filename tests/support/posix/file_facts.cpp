// The POSIX side of file_facts.h: lstat, stat, readlink, link, symlink,
// mkfifo, chmod and utimensat.
#include "tests/support/file_facts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace tnv::test {
namespace {

// Reads errno, so it must run before another call can overwrite it.
std::error_code LastError() { return {errno, std::generic_category()}; }
std::error_code Result(int rc) { return rc == 0 ? std::error_code() : LastError(); }

}  // namespace

ItemFacts QueryItem(const std::filesystem::path& path, Follow follow) {
  struct stat st {};
  ItemFacts facts;
  // On failure the defaults go back, kind '?' included, so a missing item and one that cannot be
  // reached look the same.
  if ((follow == Follow::Yes ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return facts;
  facts.m_Exists = true;
  // 'l' can come only from lstat, as stat has already gone through the link.
  facts.m_Kind = S_ISDIR(st.st_mode) ? 'd' : S_ISREG(st.st_mode) ? 'f' : S_ISLNK(st.st_mode) ? 'l' : 's';
  facts.m_Id = st.st_ino;
  facts.m_Volume = st.st_dev;
  facts.m_Links = st.st_nlink;
  facts.m_Size = static_cast<std::uint64_t>(st.st_size);
  facts.m_Mode = st.st_mode & 07777;
  facts.m_MTimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return facts;
}

std::uint32_t HardLinkLimitOf(const std::filesystem::path& folder) {
  errno = 0;
  const long limit = ::pathconf(folder.c_str(), _PC_LINK_MAX);
  return limit < 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(limit);
}

std::string LinkTextOf(const std::filesystem::path& path) {
  char buffer[4096];
  const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
  // readlink writes no ending NUL, so the length has to come from its return value.
  return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
}

std::error_code SetTimesNs(const std::filesystem::path& path, std::int64_t ns) {
  // Splits into whole seconds and the rest: 1500000000 gives 1 s and 500000000 ns.
  const struct timespec at {static_cast<time_t>(ns / 1000000000LL), static_cast<long>(ns % 1000000000LL)};
  const struct timespec times[2] = {at, at};
  return Result(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW));
}

std::error_code MakeHardLink(const std::filesystem::path& existing, const std::filesystem::path& link) {
  return Result(::link(existing.c_str(), link.c_str()));
}

std::error_code MakeSymlink(const std::string& text, const std::filesystem::path& link, bool /*directory*/) {
  return Result(::symlink(text.c_str(), link.c_str()));
}

// The process's umask still takes bits away from 0644.
std::error_code MakeFifo(const std::filesystem::path& path) { return Result(::mkfifo(path.c_str(), 0644)); }

// Both stat and chmod follow a link, so its target is what changes. Taking the right away clears
// all three write bits, giving it back sets only the owner's: 0664 becomes 0444 and then 0644, not
// 0664 again.
std::error_code SetWritable(const std::filesystem::path& path, bool writable) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return LastError();
  const mode_t bits = st.st_mode & 07777;
  return Result(::chmod(path.c_str(), writable ? (bits | S_IWUSR) : (bits & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH))));
}

namespace {
constexpr const char kDosAttributeName[] = "user.DOSATTRIB";
std::string DosAttributeText(std::uint32_t bits) {
  // "0x", at most eight digits and the NUL need 11 bytes, so the text is never cut.
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", bits);
  return text;
}
}  // namespace

std::error_code DosAttributes(const std::filesystem::path& path, std::uint32_t& bits) {
  char value[32] = {};
  // Reads the attribute of the item itself, not of a link's target. A value longer than 31 bytes
  // does not fit and comes back as an error.
  const ssize_t n = ::lgetxattr(path.c_str(), kDosAttributeName, value, sizeof value - 1);
  if (n < 0) return LastError();
  std::string text(value, static_cast<std::size_t>(n));
  if (!text.empty() && text.back() == '\0') text.pop_back();  // Samba ends it with one
  bits = static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
  // Writing the number out again and comparing enforces the exact form: "0x020" parses to 0x20 but
  // is rebuilt as "0x20", so it is refused, as are an empty text and upper-case digits. By then
  // `bits` has already been overwritten, so callers must look at the error first.
  if (text != DosAttributeText(bits)) return std::make_error_code(std::errc::illegal_byte_sequence);
  return {};
}

std::error_code SetDosAttributes(const std::filesystem::path& path, std::uint32_t bits) {
  const std::string text = DosAttributeText(bits) + '\0';  // as Samba writes it
  // The size counts the NUL, so 0x22 is stored as five bytes. Flags of 0 let the call create the
  // attribute or replace it.
  return Result(::lsetxattr(path.c_str(), kDosAttributeName, text.data(), text.size(), 0));
}

}  // namespace tnv::test
