/*
 * Builds an in-memory string table from UTF-8 text and looks up its blocks. Parsing goes line by
 * line and hands each string to SetString, which unpacks a block of 16, replaces one entry and
 * packs it again, so stored blocks stay in the length-prefixed form that the lookups return. The
 * lookups give pointers into the map, and a later SetString on the same block changes the text
 * behind them.
 */
#include "platform/message_texts.h"

#include <algorithm>
#include <array>

#include "platform/text.h"

namespace tnv::platform {
namespace {

constexpr std::size_t kEntriesPerBlock = 16;
constexpr std::size_t kMaxEntryUnits = 0xFFFF;  // the entry's length is 16 bits

// Entries beyond the end of the block stay empty, so a new, empty block decodes to 16 empty
// strings. A length that runs past the end is cut to what is left.
std::array<std::u16string, kEntriesPerBlock> DecodeBlock(const std::u16string& block) {
  std::array<std::u16string, kEntriesPerBlock> entries;
  std::size_t pos = 0;
  for (auto& entry : entries) {
    if (pos >= block.size()) break;
    const std::size_t length = block[pos++];
    const std::size_t take = std::min(length, block.size() - pos);
    entry.assign(block, pos, take);
    pos += take;
  }
  return entries;
}

// An empty entry still writes its zero length, which keeps the later ones in position. The cast
// needs entries of at most 0xFFFF units, which SetString ensures.
std::u16string EncodeBlock(const std::array<std::u16string, kEntriesPerBlock>& entries) {
  std::u16string block;
  for (const auto& entry : entries) {
    block.push_back(static_cast<char16_t>(entry.size()));
    block += entry;
  }
  return block;
}

bool ParseDecimal(std::string_view digits, std::uint32_t limit, std::uint32_t& value) {
  if (digits.empty()) return false;
  std::uint32_t result = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + static_cast<std::uint32_t>(c - '0');
    // Checked after each digit: with limit 65535 the result never exceeds 655359, so it cannot
    // overflow.
    if (result > limit) return false;
  }
  value = result;
  return true;
}

std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out.push_back(text[i]);
      continue;
    }
    switch (text[i + 1]) {
      case 'r': out.push_back('\r'); break;
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case '\\': out.push_back('\\'); break;
      default:  // not an escape: keep both characters
        out.push_back('\\');
        out.push_back(text[i + 1]);
        break;
    }
    ++i;
  }
  return out;
}

}  // namespace

std::unique_ptr<StringTableModule> StringTableModule::FromText(std::string_view utf8) {
  auto module = std::make_unique<StringTableModule>();
  std::uint16_t language = 0;  // strings before the first section are language-neutral
  while (!utf8.empty()) {
    const std::size_t end = utf8.find('\n');
    std::string_view line = utf8.substr(0, end);
    utf8 = end == std::string_view::npos ? std::string_view{} : utf8.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      std::uint32_t id = 0;
      // A lone "[" fails the first test, so size() - 2 cannot wrap. A malformed header leaves the
      // previous language in force.
      if (line.back() == ']' && ParseDecimal(line.substr(1, line.size() - 2), 0xFFFF, id))
        language = static_cast<std::uint16_t>(id);
      continue;
    }
    const std::size_t space = line.find_first_of(" \t");
    std::uint32_t id = 0;
    if (!ParseDecimal(line.substr(0, space), 0xFFFF, id)) continue;
    // Only one separator is dropped; further blanks belong to the text.
    const std::string_view text = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
    module->SetString(language, static_cast<std::uint16_t>(id), Utf8ToUtf16(Unescape(text)));
  }
  return module;
}

void StringTableModule::SetString(std::uint16_t language, std::uint16_t id, std::u16string_view text) {
  // Identifier 182 goes to block 182 / 16 + 1 = 12, entry 182 % 16 = 6.
  const std::uint32_t block = static_cast<std::uint32_t>(id / kEntriesPerBlock + 1);
  std::u16string& stored = m_Blocks[{block, language}];
  auto entries = DecodeBlock(stored);
  entries[id % kEntriesPerBlock] = std::u16string(text.substr(0, kMaxEntryUnits));
  stored = EncodeBlock(entries);
}

const std::u16string* StringTableModule::FindStringBlock(std::uint32_t block, std::uint16_t language) const {
  auto found = m_Blocks.find({block, language});
  // As the resource lookup does: a full language id that has no table of its
  // own finds its primary language's (French 1036 the table under 12).
  const auto primary = static_cast<std::uint16_t>(language & 0x3FF);
  if (found == m_Blocks.end() && primary != language) found = m_Blocks.find({block, primary});
  return found == m_Blocks.end() ? nullptr : &found->second;
}

const std::u16string* StringTableModule::FindStringBlockAnyLanguage(std::uint32_t block) const {
  for (const std::uint16_t preferred : {std::uint16_t{0}, std::uint16_t{1033}}) {
    // Asking for 1033 also finds a table kept under 9, its primary language.
    if (const auto* found = FindStringBlock(block, preferred)) return found;
  }
  // Keys sort by block, then language, so this is the block's lowest language, or a later block's
  // entry when it has none.
  const auto first = m_Blocks.lower_bound({block, 0});
  if (first != m_Blocks.end() && first->first.first == block) return &first->second;
  return nullptr;
}

}  // namespace tnv::platform
