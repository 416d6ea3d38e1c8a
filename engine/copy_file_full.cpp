/*
 * Answers each content-copier entry point with a failure code alone: no argument is read, no
 * buffer is filled and nothing is added to the FailureList, so callers learn of it by the return
 * value.
 */
#include "engine/copy_file_full.h"

namespace tnv {

ErrorCode CopyFileFull(std::u16string_view, std::u16string_view, ProgressRoutine, void*, const CancelFlag*,
                       std::uint32_t, SecurityBuffer&, std::int64_t, FailureList&) {
  return kErrInvalidFunction;
}
ErrorCode CopySecurity(std::u16string_view, std::u16string_view, SecurityBuffer&) { return kErrInvalidFunction; }
ErrorCode SyncCompression(std::u16string_view, std::u16string_view, std::uint32_t, std::uint32_t) {
  return kErrInvalidFunction;
}
std::uint32_t QuerySecurityDescriptor(const platform::CopyItem&, SecurityBuffer&) { return 0xC0000002; }

}  // namespace tnv
