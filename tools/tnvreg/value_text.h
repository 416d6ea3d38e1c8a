// Values as text, in the forms reg.exe reads and shows them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tnv::tnvreg {

// "REG_DWORD", "REG_SZ", ... for a type number.
std::string TypeName(std::uint32_t type);

// The data as a query shows it: REG_DWORD as 0x and lowercase hex digits,
// strings up to their terminator, binary data as uppercase hex pairs.
std::u16string FormatData(std::uint32_t type, const std::vector<std::uint8_t>& data);

// DWORD data as given to add: decimal, or 0x followed by hex digits; at most
// 0xFFFFFFFF. False for anything else.
bool ParseDword(std::u16string_view text, std::uint32_t& value);

}  // namespace tnv::tnvreg
