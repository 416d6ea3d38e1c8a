// CheckJob: a job's text, read strictly (see job_check.h).
#include "engine/job/job_check.h"

#include "engine/job/job_format.h"
#include "engine/model/file_info.h"
#include "links/path_forms.h"
#include "links/shell_path.h"

namespace tnv {
namespace {

// Counts are read as signed 32-bit numbers: a larger one reads as negative,
// which no writer writes.
constexpr std::uint32_t kCountLimit = 0x7FFFFFFF;
// The anchor index of an entry that has none.
constexpr std::uint32_t kNoAnchor = 0xFFFFFFFF;

int HexDigitOf(int unit) {
  if (unit >= u'0' && unit <= u'9') return unit - u'0';
  if (unit >= u'a' && unit <= u'f') return unit - u'a' + 10;
  if (unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
  return -1;
}

// "%x\n" of a count line.
bool Count(CheckedInput& in, std::uint32_t& count) {
  return in.Hex32(count) && count <= kCountLimit && in.LineEnd();
}

// A text that begins a line, and the quote after it.
bool LineText(CheckedInput& in, std::u16string& text, std::size_t limit) {
  return in.Text(u'"', text, limit) && !Utf16Reader::IsSpace(text.front()) && in.Literal(u'"');
}

// Numbers separated by commas, then the line end.
template <typename... Numbers>
bool NumberLine(CheckedInput& in, std::uint32_t& first, Numbers&... rest) {
  if (!in.Hex32(first)) return false;
  if constexpr (sizeof...(rest) == 0) {
    return in.LineEnd();
  } else {
    return in.Literal(u',') && NumberLine(in, rest...);
  }
}

// Both lines of an entry; gives the anchor index it names, which only the
// anchors after the entries can confirm.
bool CheckEntry(CheckedInput& in, std::uint32_t& anchorIndex) {
  std::u16string path;
  std::uint32_t attributes = 0, rootLength = 0, writeHigh = 0, writeLow = 0;
  if (!LineText(in, path, kJobTextLimit) ||
      !NumberLine(in, attributes, rootLength, anchorIndex, writeHigh, writeLow)) {
    return false;
  }
  if (rootLength > path.size()) return false;
  std::uint32_t half[4] = {};
  if ((attributes & (kAttrDirectory | kAttrReparsePoint)) != 0) {
    std::u16string target;
    return LineText(in, target, kJobTextLimit) && NumberLine(in, half[0], half[1], half[2], half[3]);
  }
  std::uint64_t index = 0, size = 0;
  return in.Hex64(index) && in.Literal(u',') && in.Hex64(size) && in.Literal(u',') &&
         NumberLine(in, half[0], half[1]);
}

bool CheckAnchor(CheckedInput& in, PathStyle style, AnchorPath& anchor) {
  return LineText(in, anchor.m_Source, kJobTextLimit) && in.Text(u'"', anchor.m_Destination, kJobTextLimit) &&
         in.Literal(u'"') && NumberLine(in, anchor.m_Type, anchor.m_Item, anchor.m_State) &&
         IsFullPath(anchor.m_Source, style) && IsFullPath(anchor.m_Destination, style);
}

bool CheckPattern(CheckedInput& in) {
  std::u16string text;
  return LineText(in, text, kJobTextLimit) && in.LineEnd();
}

bool CheckSerialLine(CheckedInput& in) {
  std::u16string root;
  std::uint32_t serial = 0;
  return LineText(in, root, kJobRootLimit) && NumberLine(in, serial);
}

}  // namespace

int CheckedInput::Get() {
  const int unit = m_In.Get();
  if (unit != Utf16Reader::kEnd) m_Kept.push_back(static_cast<char16_t>(unit));
  return unit;
}

bool CheckedInput::Literal(char16_t unit) {
  if (Peek() != unit) return false;
  (void)Get();  // the unit just seen
  return true;
}

bool CheckedInput::Hex(std::uint64_t& value, std::size_t maxDigits) {
  value = 0;
  std::size_t digits = 0;
  for (int digit = HexDigitOf(Peek()); digit >= 0; digit = HexDigitOf(Peek())) {
    if (++digits > maxDigits) return false;
    value = (value << 4) | static_cast<std::uint64_t>(digit);
    (void)Get();  // the digit just seen
  }
  return digits > 0;
}

bool CheckedInput::Hex32(std::uint32_t& value) {
  std::uint64_t wide = 0;
  if (!Hex(wide, 8)) return false;
  value = static_cast<std::uint32_t>(wide);
  return true;
}

bool CheckedInput::LineEnd() {
  (void)Literal(u'\r');  // a CR before the LF is allowed, not needed
  return Literal(u'\n');
}

bool CheckedInput::Text(char16_t stop, std::u16string& out, std::size_t limit) {
  out.clear();
  for (;;) {
    const int unit = Peek();
    if (unit == Utf16Reader::kEnd || unit == 0) return false;
    if (unit == stop) return !out.empty();
    if (out.size() == limit) return false;
    out.push_back(static_cast<char16_t>(Get()));
  }
}

bool CheckJob(CheckedInput& in, CheckedJob& out, PathStyle style) {
  out = CheckedJob();
  std::uint32_t count = 0;
  if (!Count(in, count)) return false;
  // The anchors follow the entries: the highest index an entry names is
  // checked against them.
  bool anyAnchored = false;
  std::uint32_t highestAnchor = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t anchorIndex = kNoAnchor;
    if (!CheckEntry(in, anchorIndex)) return false;
    if (anchorIndex == kNoAnchor) continue;
    anyAnchored = true;
    if (anchorIndex > highestAnchor) highestAnchor = anchorIndex;
  }
  out.m_Entries = count;

  if (!Count(in, count)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    AnchorPath anchor;
    if (!CheckAnchor(in, style, anchor)) return false;
    out.m_Anchors.push_back(std::move(anchor));
  }
  if (anyAnchored && highestAnchor >= out.m_Anchors.size()) return false;

  if (!Count(in, count)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!CheckPattern(in)) return false;
  }
  std::uint32_t volumeSerial = 0;
  if (!NumberLine(in, volumeSerial) || !Count(in, count)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!CheckSerialLine(in)) return false;
  }
  std::uint32_t flags = 0, flags2 = 0;
  return NumberLine(in, flags, flags2);
}

bool IsFullPath(std::u16string_view path, PathStyle style) {
  if (style == PathStyle::Posix) return !path.empty() && path.front() == u'/';
  // "\x" lies on the current drive and "C:x" in that drive's current folder.
  const std::size_t root = shellpath::RootLength(path, style);
  if (root < 3) return false;
  if (HasLongPathPrefix(path, style) && root <= LongPathPrefix(style).size()) return false;
  return path[root - 1] == Separator(style) || shellpath::IsUnc(path, style);
}

}  // namespace tnv
