// JSON text for the tool's machine-readable output. Paths are UTF-16 that may
// hold escaped raw bytes (lone surrogates); they are written as \u escapes so
// that the output is always valid JSON and the name can be recovered.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tnv::tool {

// Appends `text` as a quoted JSON string.
void AppendJsonString(std::string& out, std::u16string_view text);

}  // namespace tnv::tool
