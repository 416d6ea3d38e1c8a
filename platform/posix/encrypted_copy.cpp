#include "platform/encrypted_copy.h"

namespace tnv::platform {

// Linux file systems have no encrypted files in the Windows sense: 0x4000
// never appears, so nothing calls this there.
ErrorCode CopyEncryptedRaw(std::u16string_view, std::u16string_view, RawProgressRoutine, void*, std::uint64_t, bool) {
  return kErrAccessDenied;
}

}  // namespace tnv::platform
