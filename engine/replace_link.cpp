/*
 * Refuses each kind of link replacement with kErrInvalidFunction without reading its arguments;
 * the aside name it gives is the path itself, unchanged.
 */
#include "engine/replace_link.h"

#include "platform/error_codes.h"

namespace tnv {

ErrorCode ReplaceSymlink(std::u16string_view, std::u16string_view, std::uint32_t, bool) { return kErrInvalidFunction; }
ErrorCode ReplaceJunction(std::u16string_view, std::u16string_view, bool) { return kErrInvalidFunction; }
ErrorCode ReplaceMountPoint(std::u16string_view, std::u16string_view, bool) { return kErrInvalidFunction; }
std::u16string DatedAsideName(std::u16string_view path) { return std::u16string(path); }

}  // namespace tnv
