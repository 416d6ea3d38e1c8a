// WriteJob and WriteAnchors: a container as job text (see job_format.h).
#include "engine/job/job_writer.h"

#include <bit>
#include <initializer_list>
#include <cstring>
#include <string>
#include <vector>

#include "engine/job/job_format.h"
#include "engine/model/file_info_container.h"
#include "links/path_forms.h"

namespace tnv {
namespace {

// Formatting into a buffer of units that has room: each call gives the
// position after what it wrote.
char16_t* PutText(char16_t* at, std::u16string_view text) {
  if (!text.empty()) std::memcpy(at, text.data(), text.size() * sizeof(char16_t));
  return at + text.size();
}

// Lower-case hex without leading zeros ("0" for zero); at most 16 units,
// written two at a time from a table of the 256 byte values.
struct HexPairs {
  char16_t m_Units[256][2];
  constexpr HexPairs() : m_Units() {
    constexpr char16_t kDigits[] = u"0123456789abcdef";
    for (int b = 0; b < 256; ++b) {
      m_Units[b][0] = kDigits[b >> 4];
      m_Units[b][1] = kDigits[b & 0xF];
    }
  }
};
constexpr HexPairs kHexPairs;

char16_t* PutHex(char16_t* at, std::uint64_t value) {
  const int digits = value == 0 ? 1 : static_cast<int>((std::bit_width(value) + 3) / 4);
  int i = digits;
  for (; i >= 2; i -= 2, value >>= 8) std::memcpy(at + i - 2, kHexPairs.m_Units[value & 0xFF], 2 * sizeof(char16_t));
  if (i == 1) at[0] = kHexPairs.m_Units[value & 0xF][1];
  return at + digits;
}

// Whether a unit of the text is a double quote or 0. Every path of a job is
// checked before the first line is written, so four units are tested at a
// time: a lane of x is zero exactly when (x - 1) & ~x has its top bit set,
// and the test is exact for "any lane".
bool HasQuoteOrNul(std::u16string_view text) {
  constexpr std::uint64_t kOnes = 0x0001000100010001ull;
  constexpr std::uint64_t kTops = 0x8000800080008000ull;
  constexpr std::uint64_t kQuotes = kOnes * u'"';
  std::size_t i = 0;
  for (; i + 4 <= text.size(); i += 4) {
    std::uint64_t x;
    std::memcpy(&x, text.data() + i, sizeof x);
    const std::uint64_t q = x ^ kQuotes;
    if ((((x - kOnes) & ~x) | ((q - kOnes) & ~q)) & kTops) return true;
  }
  for (; i < text.size(); ++i) {
    if (text[i] == u'"' || text[i] == 0) return true;
  }
  return false;
}

// Room for the numbers and separators of one line or record besides its texts.
constexpr std::size_t kFieldRoom = 128;

// The job of a large walk is millions of short fields: they are formatted
// straight into one buffer of units, handed to the writer whenever it fills.
class JobText {
 public:
  explicit JobText(Utf16Writer& file) : m_File(file), m_Units(kCapacity) {}
  JobText(const JobText&) = delete;
  JobText& operator=(const JobText&) = delete;

  // Where up to `units` units may be written; Commit then takes what was.
  char16_t* Room(std::size_t units) {
    if (m_Used + units > m_Units.size()) {
      Flush();
      if (units > m_Units.size()) m_Units.resize(units);
    }
    return m_Units.data() + m_Used;
  }
  void Commit(const char16_t* end) { m_Used = static_cast<std::size_t>(end - m_Units.data()); }

  void Flush() {
    if (m_Used != 0) m_File.Write(std::u16string_view(m_Units.data(), m_Used));
    m_Used = 0;
  }

 private:
  static constexpr std::size_t kCapacity = 32768;

  Utf16Writer& m_File;
  std::vector<char16_t> m_Units;
  std::size_t m_Used = 0;
};

// A line of hex numbers separated by commas (at least one number).
void AppendNumbers(JobText& out, std::initializer_list<std::uint64_t> numbers) {
  char16_t* at = out.Room(numbers.size() * 17);
  for (const std::uint64_t n : numbers) {
    at = PutHex(at, n);
    *at++ = u',';
  }
  at[-1] = u'\n';
  out.Commit(at);
}

void AppendAnchors(JobText& out, const AnchorPathCache& anchors) {
  AppendNumbers(out, {anchors.Size()});
  for (const AnchorPath& anchor : anchors.m_Paths) {
    char16_t* at = out.Room(anchor.m_Source.size() + anchor.m_Destination.size() + kFieldRoom);
    at = PutText(at, anchor.m_Source);
    *at++ = u'"';
    at = PutText(at, anchor.m_Destination);
    *at++ = u'"';
    out.Commit(at);
    AppendNumbers(out, {anchor.m_Type, anchor.m_Item, anchor.m_State});
  }
}

void AppendEntry(JobText& out, const FileInfo& entry) {
  const std::u16string_view path = entry.m_Path.View();
  const bool hasTargetLine = (entry.m_Attributes & (kAttrDirectory | kAttrReparsePoint)) != 0;
  const std::u16string_view target = !hasTargetLine ? std::u16string_view()
                                     : entry.HasTarget() ? entry.Target()
                                                         : kJobNoTarget;
  char16_t* at = out.Room(path.size() + target.size() + 2 * kFieldRoom);
  at = PutText(at, path);
  *at++ = u'"';
  at = PutHex(at, entry.m_Attributes);
  *at++ = u',';
  at = PutHex(at, entry.m_RootLength);
  *at++ = u',';
  at = PutHex(at, static_cast<std::uint32_t>(entry.m_AnchorIndex));
  *at++ = u',';
  at = PutHex(at, entry.m_LastWriteTime >> 32);
  *at++ = u',';
  at = PutHex(at, entry.m_LastWriteTime & 0xFFFFFFFFu);
  *at++ = u'\n';
  if (hasTargetLine) {
    at = PutText(at, target);
    *at++ = u'"';
    at = PutHex(at, entry.m_CreationTime >> 32);
    *at++ = u',';
    at = PutHex(at, entry.m_CreationTime & 0xFFFFFFFFu);
    *at++ = u',';
    at = PutHex(at, entry.m_LastAccessTime >> 32);
    *at++ = u',';
    at = PutHex(at, entry.m_LastAccessTime & 0xFFFFFFFFu);
  } else {
    at = PutHex(at, entry.m_FileIndex);
    *at++ = u',';
    at = PutHex(at, entry.m_FileSize);
    *at++ = u',';
    at = PutHex(at, entry.m_VolumeSerial);
    *at++ = u',';
    at = PutHex(at, entry.LinkCount());
  }
  *at++ = u'\n';
  out.Commit(at);
}

// A text that begins a record and ends with a quote.
void AppendQuoted(JobText& out, std::u16string_view text) {
  char16_t* at = out.Room(text.size() + 1);
  at = PutText(at, text);
  *at++ = u'"';
  out.Commit(at);
}

// Calls `visit` with each entry in turn while it gives true; gives whether
// all were visited. The entries are in the order Prepare gave them, scattered
// over the pool and the path texts: each entry, and then its path, is fetched
// a few entries ahead, so that the waits for memory overlap.
template <typename Visit>
bool VisitEntries(const std::vector<FileInfo*>& entries, Visit&& visit) {
  constexpr std::size_t kEntriesAhead = 16;
  constexpr std::size_t kPathsAhead = 8;
  const std::size_t count = entries.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kEntriesAhead < count) __builtin_prefetch(entries[i + kEntriesAhead]);
    if (i + kPathsAhead < count) __builtin_prefetch(entries[i + kPathsAhead]->m_Path.CStr());
    if (!visit(*entries[i])) return false;
  }
  return true;
}

bool EntryFits(const FileInfo& entry) {
  if (!JobTextFits(entry.m_Path.View(), kJobTextLimit, true)) return false;
  if ((entry.m_Attributes & (kAttrDirectory | kAttrReparsePoint)) == 0 || !entry.HasTarget()) return true;
  return entry.Target() != kJobNoTarget && JobTextFits(entry.Target(), kJobTextLimit, true);
}

// The failure kind of an entry that cannot be written.
std::uint32_t LeftOutKind(const FileInfo& entry) {
  if ((entry.m_Attributes & kAttrDirectory) != 0) return kFailWalkDirectory;
  if ((entry.m_Attributes & kAttrReparsePoint) != 0) return kFailWalkSymlink;
  return kFailWalkFile;
}

// Everything but the entries.
bool FrameFits(const FileInfoContainer& c) {
  for (const AnchorPath& anchor : c.m_Anchors.m_Paths) {
    if (!JobTextFits(anchor.m_Source, kJobTextLimit, true) ||
        !JobTextFits(anchor.m_Destination, kJobTextLimit, false)) {
      return false;
    }
  }
  for (const std::u16string& text : c.m_OuterPatternText) {
    if (!JobTextFits(text, kJobTextLimit, true)) return false;
  }
  for (const auto& [root, serial] : c.m_SerialCache.m_SerialByRoot) {
    if (!JobTextFits(root, kJobRootLimit, true)) return false;
  }
  return true;
}

}  // namespace

bool JobTextFits(std::u16string_view text, std::size_t limit, bool beginsLine) {
  if (text.empty() || text.size() > limit) return false;
  if (beginsLine && Utf16Reader::IsSpace(text.front())) return false;
  return !HasQuoteOrNul(text);
}

int FileInfoContainer::WriteAnchors(Utf16Writer& file) const {
  JobText text(file);
  AppendAnchors(text, m_Anchors);
  text.Flush();
  return 0;
}

ErrorCode FileInfoContainer::WriteJob(Utf16Writer& file, FailureList* leftOut) const {
  if (!FrameFits(*this)) return kErrInvalidParameter;
  // Every entry is checked before the first line is written: the count comes
  // first.
  std::size_t unfit = 0;
  VisitEntries(m_Entries, [&](const FileInfo& entry) {
    if (EntryFits(entry)) return true;
    ++unfit;
    if (leftOut == nullptr) return false;
    leftOut->emplace_back(LeftOutKind(entry), WithoutLongPathPrefix(entry.m_Path.View()), kErrInvalidName);
    return true;
  });
  if (unfit != 0 && leftOut == nullptr) return kErrInvalidParameter;
  JobText text(file);
  AppendNumbers(text, {m_Entries.size() - unfit});
  VisitEntries(m_Entries, [&](const FileInfo& entry) {
    if (unfit == 0 || EntryFits(entry)) AppendEntry(text, entry);
    return true;
  });
  AppendAnchors(text, m_Anchors);
  AppendNumbers(text, {m_OuterPatternText.size()});
  for (const std::u16string& pattern : m_OuterPatternText) {
    char16_t* at = text.Room(pattern.size() + 2);
    at = PutText(at, pattern);
    *at++ = u'"';
    *at++ = u'\n';
    text.Commit(at);
  }
  AppendNumbers(text, {m_VolumeSerial});
  // The serial table holds root -> serial; the serial -> root map is rebuilt
  // from the same pairs.
  AppendNumbers(text, {m_SerialCache.m_SerialByRoot.size()});
  for (const auto& [root, serial] : m_SerialCache.m_SerialByRoot) {
    AppendQuoted(text, root);
    AppendNumbers(text, {serial});
  }
  AppendNumbers(text, {m_Options.Flags(), m_Options.Flags2()});
  text.Flush();
  return file.Flush();
}

}  // namespace tnv
