// The message texts of the shell extension module, which the helper loads as
// a data file only to read its string table.
//
// A string table is kept in blocks of 16 strings: block n holds the strings
// with identifiers (n-1)*16 .. (n-1)*16+15, each stored as a 16-bit length
// followed by that many UTF-16 units (no terminator). A block exists per
// language.
//
// On Linux the module's strings live in a text file beside the module's name,
// "<module>.strings" (for "TarnvellShim.dll": "TarnvellShim.dll.strings"),
// UTF-8, in this form:
//
//   # a comment
//   [1033]
//   182 The backup privilege could not be enabled.
//   157 Too many links: %1\r\n
//
// A "[<language id>]" line starts the strings of one language; each string is
// a line "<identifier> <text>", where the text may hold the escapes \r, \n,
// \t and \\. Blank lines and lines starting with '#' are skipped, and so is
// every line that does not have this form.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace tnv::platform {

class MessageModule {
 public:
  virtual ~MessageModule() = default;
  // The raw string-table block in this language, or else in its primary
  // language with neutral sublanguage (as FindResourceExW looks), or nullptr.
  virtual const std::u16string* FindStringBlock(std::uint32_t block, std::uint16_t language) const = 0;
  // The block in whichever language the module has it, or nullptr.
  virtual const std::u16string* FindStringBlockAnyLanguage(std::uint32_t block) const = 0;
};

// A module whose string table is held in memory.
class StringTableModule final : public MessageModule {
 public:
  // Parses the text form above (UTF-8, lossless for any bytes).
  static std::unique_ptr<StringTableModule> FromText(std::string_view utf8);

  // Sets string `id` of `language` (at most 65535 units are kept).
  void SetString(std::uint16_t language, std::uint16_t id, std::u16string_view text);

  const std::u16string* FindStringBlock(std::uint32_t block, std::uint16_t language) const override;
  // Prefers the neutral language (0), then English (1033), then the lowest id.
  const std::u16string* FindStringBlockAnyLanguage(std::uint32_t block) const override;

 private:
  // Keyed by (block, language).
  std::map<std::pair<std::uint32_t, std::uint16_t>, std::u16string> m_Blocks;
};

// Loads a module as a data file. A bare name is looked for beside the running
// program, a name with a separator is taken as a path. Gives nullptr when it
// cannot be loaded; callers go on without texts.
std::unique_ptr<MessageModule> LoadMessageModule(std::u16string_view moduleName);

}  // namespace tnv::platform
