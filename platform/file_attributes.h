// The bits of an item's attribute word. They keep the values Windows gives
// them on every platform: the word is stored as it is in the job format and,
// on Linux, in the `user.DOSATTRIB` extended attribute that Wine and Samba
// read too.
#pragma once

#include <cstdint>

namespace tnv {

inline constexpr std::uint32_t kAttrReadOnly = 0x1;
inline constexpr std::uint32_t kAttrHidden = 0x2;
inline constexpr std::uint32_t kAttrSystem = 0x4;
inline constexpr std::uint32_t kAttrDirectory = 0x10;
inline constexpr std::uint32_t kAttrArchive = 0x20;
inline constexpr std::uint32_t kAttrNormal = 0x80;
inline constexpr std::uint32_t kAttrSparse = 0x200;
inline constexpr std::uint32_t kAttrReparsePoint = 0x400;
inline constexpr std::uint32_t kAttrCompressed = 0x800;
inline constexpr std::uint32_t kAttrEncrypted = 0x4000;

// A special file (FIFO, socket, character or block device; Linux only),
// listed beside kAttrNormal and never opened: copies recreate it as a node of
// the same type. Its type is kept in the two bits of kAttrSpecialTypeMask, so
// that it travels with the attribute word through the job. Windows sets 0x40
// (its device bit) on no file, so the bit is free for this meaning.
inline constexpr std::uint32_t kAttrSpecialFile = 0x40;
inline constexpr std::uint32_t kAttrSpecialTypeShift = 24;
inline constexpr std::uint32_t kAttrSpecialTypeMask = 0x3u << kAttrSpecialTypeShift;

// What a name query answers when the name cannot be read.
inline constexpr std::uint32_t kInvalidAttributes = 0xFFFFFFFF;

// The bits that make Windows refuse to overwrite or delete an item until
// they are cleared.
inline constexpr std::uint32_t kAttrProtective = kAttrReadOnly | kAttrHidden | kAttrSystem;

// The bits an item keeps beside its content where the file system has no
// attribute word of its own (Linux keeps them in `user.DOSATTRIB`); the
// others follow from the item itself (its type, holes, compression).
inline constexpr std::uint32_t kAttrKeptBesideItem = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;

}  // namespace tnv
