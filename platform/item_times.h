// Giving an item back its stored times and attributes after everything inside
// it has been written.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/error_codes.h"

namespace tnv::platform {

// Times as FILETIME numbers (100 ns since 1601-01-01 UTC); 0 leaves that time
// as it is.
struct ItemTimes {
  std::uint64_t m_CreationTime = 0;
  std::uint64_t m_LastAccessTime = 0;
  std::uint64_t m_LastWriteTime = 0;
  // The nanoseconds below the 100-ns unit (0-99) of the access and write
  // times, where the file system keeps them (Linux; ignored on Windows).
  std::uint32_t m_LastAccessBelowUnit = 0;
  std::uint32_t m_LastWriteBelowUnit = 0;
};

// Sets the times and the attribute word of the item at `path`, in one open
// and one call on Windows (FileBasicInformation), and with one utimensat on
// Linux. `openReparse` works on a link itself, never on what it leads to.
// On Linux the creation time cannot be set and is left alone, and of the
// attributes only read-only, hidden, system and archive are kept, in the
// extended attribute "user.DOSATTRIB", which is written only when one of them
// is set (so an item without them costs the one time call). Gives the error
// of the open or of the time call; callers that restore times as a best
// effort ignore it.
// Whether SetItemTimes gives an item the creation time it is handed:
// Windows does; Linux has no call that sets a birth time.
#ifdef _WIN32
inline constexpr bool kCreationTimeSettable = true;
#else
inline constexpr bool kCreationTimeSettable = false;
#endif

[[nodiscard]] ErrorCode SetItemTimes(std::u16string_view path, const ItemTimes& times, std::uint32_t attributes,
                       bool openReparse);

}  // namespace tnv::platform
