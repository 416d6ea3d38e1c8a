// The raw (still encrypted) copy of an encrypted file or directory.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/error_codes.h"

namespace tnv::platform {

// The shape of the copy progress routine (LPPROGRESS_ROUTINE's arguments in
// our own types); the same type as the engine's ProgressRoutine.
using RawProgressRoutine = std::uint32_t (*)(std::uint64_t totalSize, std::uint64_t totalTransferred,
                                             std::uint64_t streamSize, std::uint64_t streamTransferred,
                                             std::uint32_t streamNumber, std::uint32_t reason, std::intptr_t source,
                                             std::intptr_t destination, void* data);

// Exports `source` raw and imports it as `destination` on two threads (the
// reader with a 45,000,000-byte stack); `directory` makes a directory. The
// result of the import, or the failing open's error. Linux has no encrypted
// files: 5.
[[nodiscard]] ErrorCode CopyEncryptedRaw(std::u16string_view source, std::u16string_view destination,
                                         RawProgressRoutine progress, void* progressData, std::uint64_t total,
                                         bool directory);

}  // namespace tnv::platform
