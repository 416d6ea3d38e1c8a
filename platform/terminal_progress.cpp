#include "platform/terminal_progress.h"

#include <cmath>
#include <cstdio>

#include "platform/text.h"

namespace tnv::platform {
namespace {

constexpr std::size_t kBarWidth = 24;
constexpr std::size_t kMinBarWidth = 10;  // the narrowest bar still read as one
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026

// Display text of a name: control characters (which a Linux name may hold,
// and which would move the cursor or colour the terminal) become "?".
std::string Printable(std::u16string_view text) {
  std::u16string safe(text);
  for (char16_t& c : safe) {
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) c = u'?';
  }
  return Utf16ToUtf8(safe);
}

// Characters (code points) of UTF-8 text.
std::size_t Width(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// The first `count` characters.
std::string Head(std::string_view text, std::size_t count) {
  std::size_t chars = 0, i = 0;
  for (; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (chars == count) break;
      ++chars;
    }
  }
  return std::string(text.substr(0, i));
}

// The last `count` characters.
std::string Tail(std::string_view text, std::size_t count) {
  const std::size_t width = Width(text);
  if (width <= count) return std::string(text);
  std::size_t skip = width - count, chars = 0, i = 0;
  for (; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (chars == skip) break;
      ++chars;
    }
  }
  return std::string(text.substr(i));
}

std::string FitRight(std::string_view text, std::size_t width) {
  if (Width(text) <= width) return std::string(text);
  if (width == 0) return {};
  return Head(text, width - 1) + std::string(kEllipsis);
}

// Keeps the end of a path, which names the item, and marks the cut.
std::string FitLeft(std::string_view text, std::size_t width) {
  if (Width(text) <= width) return std::string(text);
  if (width == 0) return {};
  return std::string(kEllipsis) + Tail(text, width - 1);
}

// A path's folder and last component; both separators count, since a
// display of Windows paths and one of Linux paths share this code.
void SplitPath(std::u16string_view path, std::u16string_view& folder, std::u16string_view& name) {
  const std::size_t cut = path.find_last_of(u"\\/");
  if (cut == std::u16string_view::npos) {
    folder = {};
    name = path;
    return;
  }
  folder = path.substr(0, cut == 0 ? 1 : cut);
  name = path.substr(cut + 1);
}

std::string Grouped(std::uint64_t value) {
  std::string digits = std::to_string(value);
  std::string out;
  const std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i != 0 && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace

std::string FormatBytesForPeople(std::uint64_t bytes) {
  static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB"};
  if (bytes < 1024) return std::to_string(bytes) + " B";
  double value = static_cast<double>(bytes);
  int unit = -1;
  while (value >= 1024.0 && unit < 4) {
    value /= 1024.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, value < 10 ? "%.2f %s" : value < 100 ? "%.1f %s" : "%.0f %s", value,
                kUnits[unit]);
  return text;
}

std::string FormatDuration(double seconds) {
  const auto total = static_cast<std::uint64_t>(seconds < 0 ? 0 : seconds);
  char text[48];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%llu:%02u:%02u", static_cast<unsigned long long>(total / 3600),
                  static_cast<unsigned>(total / 60 % 60), static_cast<unsigned>(total % 60));
  } else {
    std::snprintf(text, sizeof text, "%u:%02u", static_cast<unsigned>(total / 60), static_cast<unsigned>(total % 60));
  }
  return text;
}

TerminalProgressLines FormatTerminalProgress(const TerminalProgressState& state, std::size_t columns) {
  const std::size_t width = columns > 1 ? columns - 1 : 0;
  TerminalProgressLines lines;

  std::string status = Printable(state.m_Title);
  if (state.m_Cancelling) {
    status += ", cancelling: waiting for the work in hand to stop";
  } else if (state.m_Mode == 2 /* preflight: the walk */) {
    status += ", scanning the source  " + FormatDuration(state.m_ElapsedSeconds);
  } else {
    const std::uint64_t total = state.m_PointsTotal;
    const std::uint64_t done = total != 0 && state.m_PointsDone > total ? total : state.m_PointsDone;
    const double fraction = total == 0 ? 0.0 : static_cast<double>(done) / static_cast<double>(total);
    char percent[8];
    std::snprintf(percent, sizeof percent, "%3u%%", static_cast<unsigned>(fraction * 100.0));
    const std::string bytes =
        "  " + FormatBytesForPeople(state.m_BytesDone) + " of " + FormatBytesForPeople(state.m_BytesTotal);
    const std::string items = "  " + Grouped(state.m_ItemsDone) + " of " + Grouped(state.m_ItemsTotal) + " items";
    const std::string elapsed = FormatDuration(state.m_ElapsedSeconds) + " elapsed";
    std::string left;
    if (done != 0 && total > done) {
      const double seconds = state.m_ElapsedSeconds * static_cast<double>(total - done) / static_cast<double>(done);
      left = FormatDuration(std::ceil(seconds)) + " left";
    }
    auto bar = [&](std::size_t cells) {
      const auto filled = static_cast<std::size_t>(fraction * static_cast<double>(cells));
      return "  [" + std::string(filled, '#') + std::string(cells - filled, '-') + "] " + percent;
    };
    const std::string times = "  " + elapsed + (left.empty() ? "" : ", " + left);
    const std::string title = status;
    status = title + bar(kBarWidth) + bytes + items + times;
    // A narrow terminal gives up, in this order, bar cells, the elapsed
    // time, the item counts and the title's end; the time left, which is
    // what a person waits for, stays to the last.
    const std::string shortTimes = left.empty() ? times : "  " + left;
    // The bar gives up only the cells the line is too wide by.
    const std::size_t over = Width(status) > width ? Width(status) - width : 0;
    const std::size_t cells = over >= kBarWidth - kMinBarWidth ? kMinBarWidth : kBarWidth - over;
    const std::string rests[] = {bar(cells) + bytes + items + times,
                                 bar(kMinBarWidth) + bytes + items + shortTimes,
                                 bar(kMinBarWidth) + bytes + shortTimes, std::string("  ") + percent + shortTimes};
    for (const std::string& rest : rests) {
      if (Width(status) <= width) break;
      status = title + rest;
      if (Width(status) > width && &rest == &rests[3]) {
        const std::size_t room = width > Width(rest) ? width - Width(rest) : 0;
        status = FitRight(title, room) + rest;
      }
    }
  }
  lines.m_Status = FitRight(status, width);

  if (!state.m_Item.empty()) {
    std::u16string_view itemFolder, itemName, targetFolder, targetName;
    SplitPath(state.m_Item, itemFolder, itemName);
    SplitPath(state.m_Target, targetFolder, targetName);
    const std::string name = Printable(itemName);
    const std::string from = Printable(itemFolder);
    const std::string to = Printable(targetFolder);
    std::string location = "  " + name + "  in " + from;
    if (!to.empty()) location += "  to " + to;
    if (Width(location) > width) {
      // Share what is left after the name between the two folders, each
      // keeping its end.
      const std::size_t fixed = Width("  " + name + "  in ") + (to.empty() ? 0 : Width("  to "));
      const std::size_t room = width > fixed ? width - fixed : 0;
      const std::size_t share = to.empty() ? room : room / 2;
      location = "  " + name + "  in " + FitLeft(from, share);
      if (!to.empty()) location += "  to " + FitLeft(to, room - share);
    }
    lines.m_Location = FitRight(location, width);
  }
  return lines;
}

}  // namespace tnv::platform
