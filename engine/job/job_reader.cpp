// ReadJob: the job sections into a fresh container (see job_format.h).
#include <string>

#include "engine/job/job_format.h"
#include "engine/model/file_info_container.h"

namespace tnv {
namespace {

// The pieces of formatted wide input the job is defined with. Each step
// gives false when its conversion or literal failed; the caller then stops
// reading that line, as the formatted input does.
class JobScanner {
 public:
  explicit JobScanner(Utf16Reader& reader) : m_Reader(reader) {}

  // "%[^\"]" into a buffer of limit + 1 units. False for an empty field (the
  // quote or the end comes first). A text too long for the buffer is
  // consumed up to its quote and given as empty (true), so that the line
  // goes on in step.
  bool Text(std::u16string& out, std::size_t limit) {
    switch (m_Reader.ScanUntil(u'"', out, limit)) {
      case Utf16Reader::SetResult::Empty:
        return false;
      case Utf16Reader::SetResult::TooLong:
        out.clear();
        for (int unit = m_Reader.Peek(); unit != Utf16Reader::kEnd && unit != u'"'; unit = m_Reader.Peek()) {
          m_Reader.Get();
        }
        return true;
      case Utf16Reader::SetResult::Ok:
        break;
    }
    const std::size_t nul = out.find(u'\0');
    if (nul != std::u16string::npos) out.resize(nul);
    return true;
  }
  bool Quote() { return m_Reader.Match(u'"'); }
  bool Comma() { return m_Reader.Match(u','); }
  bool Hex32(std::uint32_t& value) { return m_Reader.ScanHex32(value); }
  bool Hex64(std::uint64_t& value) { return m_Reader.ScanHex64(value); }
  // The upper or lower half of a 64-bit field, as two "%x" read it.
  bool High(std::uint64_t& field) {
    std::uint32_t half = 0;
    if (!Hex32(half)) return false;
    field = (field & 0xFFFFFFFFu) | (static_cast<std::uint64_t>(half) << 32);
    return true;
  }
  bool Low(std::uint64_t& field) {
    std::uint32_t half = 0;
    if (!Hex32(half)) return false;
    field = (field & ~std::uint64_t{0xFFFFFFFFu}) | half;
    return true;
  }
  // The "\n" of a format: any run of white space.
  bool LineEnd() {
    m_Reader.SkipWhitespace();
    return true;
  }
  // "%x\n" of a count line, as a signed 32-bit number; 0 when it does not
  // convert.
  std::int32_t Count() {
    std::uint32_t count = 0;
    if (Hex32(count)) LineEnd();
    return static_cast<std::int32_t>(count);
  }
  bool Eof() const { return m_Reader.Eof(); }
  // Whether the next text field is empty: a record that begins with its
  // quote (or the end) cannot be read past.
  bool AtEmptyText() {
    const int unit = m_Reader.Peek();
    return unit == Utf16Reader::kEnd || unit == u'"';
  }

 private:
  Utf16Reader& m_Reader;
};

// Line 1: path"attributes,root length,anchor index,write high,write low
void ReadEntryLine(JobScanner& in, FileInfo& entry) {
  std::u16string path;
  if (!in.Text(path, kJobTextLimit)) return;
  entry.m_Path.Assign(path);
  if (!in.Quote() || !in.Hex32(entry.m_Attributes) || !in.Comma() || !in.Hex32(entry.m_RootLength) || !in.Comma()) {
    return;
  }
  std::uint32_t anchorIndex = 0;
  if (!in.Hex32(anchorIndex)) return;
  entry.m_AnchorIndex = static_cast<std::int32_t>(anchorIndex);  // ffffffff is -1
  (void)(in.Comma() && in.High(entry.m_LastWriteTime) && in.Comma() && in.Low(entry.m_LastWriteTime) &&
         in.LineEnd());
}

// Line 2 of a directory or reparse point: target"creation high,low,access high,low
void ReadTargetLine(JobScanner& in, FileInfo& entry) {
  std::u16string target;
  if (!in.Text(target, kJobTextLimit)) return;
  if (target != kJobNoTarget) entry.SetTarget(target);
  (void)(in.Quote() && in.High(entry.m_CreationTime) && in.Comma() && in.Low(entry.m_CreationTime) && in.Comma() &&
         in.High(entry.m_LastAccessTime) && in.Comma() && in.Low(entry.m_LastAccessTime) && in.LineEnd());
}

// Line 2 of a file: index,size,volume serial,link count
void ReadFileLine(JobScanner& in, FileInfo& entry) {
  if (!in.Hex64(entry.m_FileIndex) || !in.Comma() || !in.Hex64(entry.m_FileSize) || !in.Comma() ||
      !in.Hex32(entry.m_VolumeSerial) || !in.Comma()) {
    return;
  }
  std::uint32_t linkCount = 0;
  if (!in.Hex32(linkCount)) return;
  entry.SetLinkCount(linkCount);
  in.LineEnd();
}

void ReadEntries(JobScanner& in, FileInfoContainer& container) {
  const std::int32_t count = in.Count();
  for (std::int32_t i = 0; i < count && !in.Eof(); ++i) {
    if (in.AtEmptyText()) return;
    FileInfo* entry = container.NewEntry();
    ReadEntryLine(in, *entry);
    if ((entry->m_Attributes & (kAttrDirectory | kAttrReparsePoint)) != 0) {
      ReadTargetLine(in, *entry);
    } else {
      ReadFileLine(in, *entry);
    }
    container.AddEntry(entry);
  }
}

void ReadAnchors(JobScanner& in, AnchorPathCache& anchors) {
  const std::int32_t count = in.Count();
  for (std::int32_t i = 0; i < count && !in.Eof(); ++i) {
    if (in.AtEmptyText()) return;
    AnchorPath anchor;
    (void)(in.Text(anchor.m_Source, kJobTextLimit) && in.Quote() && in.Text(anchor.m_Destination, kJobTextLimit) &&
           in.Quote() && in.Hex32(anchor.m_Type) &&
           in.Comma() && in.Hex32(anchor.m_Item) && in.Comma() && in.Hex32(anchor.m_State) && in.LineEnd());
    anchors.Append(std::move(anchor));
  }
}

void ReadPatterns(JobScanner& in, FileInfoContainer& container) {
  const std::int32_t count = in.Count();
  for (std::int32_t i = 0; i < count && !in.Eof(); ++i) {
    if (in.AtEmptyText()) break;
    std::u16string text;
    (void)(in.Text(text, kJobTextLimit) && in.Quote() && in.LineEnd());
    // A text that did not fit is dropped: as an empty pattern it would match every path.
    if (!text.empty()) container.m_OuterPatternText.push_back(std::move(text));
  }
  for (const std::u16string& text : container.m_OuterPatternText) {
    OuterPattern pattern;
    if (OuterPattern::Compile(text, pattern)) container.m_OuterPatterns.push_back(std::move(pattern));
  }
}

void ReadSerialTable(JobScanner& in, DiskSerialCache& cache) {
  const std::int32_t count = in.Count();
  for (std::int32_t i = 0; i < count && !in.Eof(); ++i) {
    if (in.AtEmptyText()) return;
    std::u16string root;
    std::uint32_t serial = 0;
    const bool read = in.Text(root, kJobRootLimit) && in.Quote() && in.Hex32(serial) && in.LineEnd();
    if (read && !root.empty()) cache.Add(root, serial);
  }
}

}  // namespace

int FileInfoContainer::ReadJob(Utf16Reader& file) {
  JobScanner in(file);
  ReadEntries(in, *this);
  ReadAnchors(in, m_Anchors);
  // The operations index the anchors with an entry's anchor index and its
  // path with its root length: an index the job does not back means no
  // anchor, and a root cannot be longer than the path.
  for (FileInfo* entry : m_Entries) {
    const std::int32_t index = entry->m_AnchorIndex;
    if (index < -1 || (index >= 0 && static_cast<std::size_t>(index) >= m_Anchors.Size())) entry->m_AnchorIndex = -1;
    if (entry->m_RootLength > entry->m_Path.Size()) {
      entry->m_RootLength = static_cast<std::uint32_t>(entry->m_Path.Size());
    }
  }
  ReadPatterns(in, *this);
  if (in.Hex32(m_VolumeSerial)) in.LineEnd();
  ReadSerialTable(in, m_SerialCache);
  // A word that does not convert keeps its default, as every field does.
  std::uint32_t flags = m_Options.Flags();
  std::uint32_t flags2 = m_Options.Flags2();
  (void)(in.Hex32(flags) && in.Comma() && in.Hex32(flags2) && in.LineEnd());
  m_Options = JobOptions::Decode(flags, flags2);
  return 1;
}

}  // namespace tnv
