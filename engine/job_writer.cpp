// WriteJob and WriteAnchors: a container as job text (see job_format.h).
#include "engine/job_writer.h"

#include <string>

#include "engine/file_info_container.h"
#include "engine/job_format.h"
#include "platform/text.h"

namespace tnv {
namespace {

// Turns a container into job text: the entries, then anchors, patterns, volume serial, serial
// table and flags, each list led by its count in hex. WriteJob first runs every text through
// JobTextFits, by way of ContainerFits and EntryFits, and only then formats into a string that it
// hands to the writer in pieces. WriteAnchors formats the anchor section alone with the same
// AppendAnchors. The order of sections and fields is fixed, since the reader finds each one by
// position.
void Hex(std::u16string& out, std::uint64_t value) { AppendHex(out, value); }

void AppendAnchors(std::u16string& out, const AnchorPathCache& anchors) {
  Hex(out, anchors.Size());
  out += u'\n';
  for (const AnchorPath& anchor : anchors.m_Paths) {
    out += anchor.m_Source;
    out += u'"';
    out += anchor.m_Destination;
    out += u'"';
    Hex(out, anchor.m_Type);
    out += u',';
    Hex(out, anchor.m_Item);
    out += u',';
    Hex(out, anchor.m_State);
    out += u'\n';
  }
}

void AppendEntry(std::u16string& out, const FileInfo& entry) {
  out += entry.m_Path.View();
  out += u'"';
  Hex(out, entry.m_Attributes);
  out += u',';
  Hex(out, entry.m_RootLength);
  out += u',';
  // Without the cast, -1 would widen to sixteen f digits; as 32 bits it is ffffffff, which reads
  // back as -1.
  Hex(out, static_cast<std::uint32_t>(entry.m_AnchorIndex));
  out += u',';
  // Times go out as two 32-bit halves, high first: 0x1234567890 gives 12 and 34567890.
  Hex(out, entry.m_LastWriteTime >> 32);
  out += u',';
  Hex(out, entry.m_LastWriteTime & 0xFFFFFFFFu);
  out += u'\n';
  // ReadEntries makes this same test on the attributes it has just read to choose the form of the
  // second line, so the two must change together.
  if ((entry.m_Attributes & (kAttrDirectory | kAttrReparsePoint)) != 0) {
    out += entry.HasTarget() ? entry.Target() : kJobNoTarget;
    out += u'"';
    Hex(out, entry.m_CreationTime >> 32);
    out += u',';
    Hex(out, entry.m_CreationTime & 0xFFFFFFFFu);
    out += u',';
    Hex(out, entry.m_LastAccessTime >> 32);
    out += u',';
    Hex(out, entry.m_LastAccessTime & 0xFFFFFFFFu);
  } else {
    Hex(out, entry.m_FileIndex);
    out += u',';
    Hex(out, entry.m_FileSize);
    out += u',';
    Hex(out, entry.m_VolumeSerial);
    out += u',';
    Hex(out, entry.LinkCount());
  }
  out += u'\n';
}

bool EntryFits(const FileInfo& entry) {
  if (!JobTextFits(entry.m_Path.View(), kJobTextLimit, true)) return false;
  if ((entry.m_Attributes & (kAttrDirectory | kAttrReparsePoint)) == 0 || !entry.HasTarget()) return true;
  // A real target spelled "nul" is refused, because it would read back as no target.
  return entry.Target() != kJobNoTarget && JobTextFits(entry.Target(), kJobTextLimit, true);
}

bool ContainerFits(const FileInfoContainer& c) {
  for (const FileInfo* entry : c.m_Entries) {
    if (!EntryFits(*entry)) return false;
  }
  for (const AnchorPath& anchor : c.m_Anchors.m_Paths) {
    // The destination follows a quote in mid-line, where the reader skips no white space, so it
    // may begin with some.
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
  return text.find(u'"') == std::u16string_view::npos && text.find(u'\0') == std::u16string_view::npos;
}

int FileInfoContainer::WriteAnchors(Utf16Writer& file) const {
  std::u16string text;
  AppendAnchors(text, m_Anchors);
  file.Write(text);
  return 0;
}

ErrorCode FileInfoContainer::WriteJob(Utf16Writer& file) const {
  // Checked before anything is written, so a refused container leaves no partial job in the file.
  if (!ContainerFits(*this)) return kErrInvalidParameter;
  std::u16string text;
  Hex(text, m_Entries.size());
  text += u'\n';
  for (const FileInfo* entry : m_Entries) {
    AppendEntry(text, *entry);
    // Tested after a whole entry, so the buffer can pass 32768 units; what remains after the loop
    // goes out with the later sections.
    if (text.size() >= 32768) {
      file.Write(text);
      text.clear();
    }
  }
  AppendAnchors(text, m_Anchors);
  Hex(text, m_OuterPatternText.size());
  text += u'\n';
  for (const std::u16string& pattern : m_OuterPatternText) {
    text += pattern;
    text += u"\"\n";
  }
  Hex(text, m_VolumeSerial);
  text += u'\n';
  // The serial table holds root -> serial; the serial -> root map is rebuilt
  // from the same pairs.
  Hex(text, m_SerialCache.m_SerialByRoot.size());
  text += u'\n';
  for (const auto& [root, serial] : m_SerialCache.m_SerialByRoot) {
    text += root;
    text += u'"';
    Hex(text, serial);
    text += u'\n';
  }
  Hex(text, m_Flags);
  text += u',';
  Hex(text, m_Flags2);
  text += u'\n';
  file.Write(text);
  return file.Flush();
}

}  // namespace tnv
