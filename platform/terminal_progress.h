// The two lines of the terminal progress display, as text. Kept apart from
// the terminal itself so that the layout can be checked without one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tnv::platform {

struct TerminalProgressState {
  std::u16string m_Title = u"Copying";  // the operation
  std::uint32_t m_Mode = 0;             // 2 while the trees are walked
  bool m_Cancelling = false;            // the user cancelled; the workers are stopping
  std::uint64_t m_PointsDone = 0, m_PointsTotal = 0;
  std::uint64_t m_BytesDone = 0, m_BytesTotal = 0;
  std::uint64_t m_ItemsDone = 0, m_ItemsTotal = 0;
  std::u16string m_Item;    // the current item's path
  std::u16string m_Target;  // its destination's path, or empty
  double m_ElapsedSeconds = 0;
};

struct TerminalProgressLines {
  std::string m_Status;    // operation and mode, bar, bytes, items, times
  std::string m_Location;  // item name, its folder and the target folder
};

// Both lines in UTF-8, each at most `columns` - 1 characters wide (so that a
// terminal never wraps them), control characters of names shown as "?".
TerminalProgressLines FormatTerminalProgress(const TerminalProgressState& state, std::size_t columns);

// "12.3 MiB", "512 B": a byte count for people.
std::string FormatBytesForPeople(std::uint64_t bytes);
// "1:02:03" or "2:03": a duration in whole seconds.
std::string FormatDuration(double seconds);

}  // namespace tnv::platform
