#include "uachelper/messages.h"

#include <algorithm>

#include "platform/last_error.h"
#include "uachelper/format_message.h"

namespace tnv {
namespace {

// The block key (identifier + 16) must fit in 20 bits.
constexpr std::uint64_t kTwentyBits = 0xFFFFF;

// A loaded 260-unit text as a view (empty when it was not found).
std::u16string_view LoadInto(const HelperContext& context, std::uint32_t id, char16_t (&buffer)[kMessageUnits]) {
  buffer[0] = 0;
  const std::size_t length = LoadMessage(context.m_Module.get(), id, buffer, kMessageUnits, context.Language());
  return {buffer, length};
}

}  // namespace

std::size_t LoadMessage(const platform::MessageModule* module, std::uint32_t id, char16_t* buffer,
                        std::size_t capacity, std::uint16_t language) {
  if (std::uint64_t{id} + 16 > kTwentyBits) {
    platform::SetLastError(kErrResourceNameNotFound);
    return 0;
  }
  if (module == nullptr || capacity == 0) return 0;
  const std::uint32_t blockNumber = StringBlockOf(id);
  const std::u16string* block = module->FindStringBlock(blockNumber, language);
  if (block == nullptr) block = module->FindStringBlockAnyLanguage(blockNumber);
  if (block == nullptr) {
    platform::SetLastError(kErrResourceNameNotFound);
    return 0;
  }
  // Each entry is a length unit followed by that many units; a block that
  // ends early is treated as holding no such string.
  std::size_t pos = 0;
  for (std::uint32_t skip = StringEntryOf(id); skip > 0; --skip) {
    if (pos >= block->size()) return 0;
    pos += 1 + (*block)[pos];
  }
  if (pos >= block->size()) return 0;
  const std::size_t length = (*block)[pos++];
  if (length == 0 || length > block->size() - pos) return 0;
  const std::size_t copied = std::min(length, capacity - 1);
  std::copy_n(block->data() + pos, copied, buffer);
  buffer[copied] = 0;
  return copied;
}

ErrorCode FormatMessageText(const platform::MessageModule* module, std::uint16_t language, std::uint32_t id,
                            std::span<const std::u16string_view> inserts, std::u16string& out) {
  out.clear();
  std::u16string format(kFormattedMessageUnits, u'\0');
  const std::size_t length = LoadMessage(module, id, format.data(), format.size(), language);
  if (length == 0) return kErrResourceNameNotFound;
  format.resize(length);
  return FormatMessageString(format, inserts, out);
}

void ShowTooManyLinks(const HelperContext& context, std::u16string_view path) {
  const std::u16string_view inserts[] = {path};
  std::u16string text;
  // A missing text leaves the message empty, as the module's absence does.
  (void)FormatMessageText(context.m_Module.get(), context.Language(), kMsgTooManyLinks, inserts, text);
  char16_t advice[kMessageUnits];
  char16_t caption[kMessageUnits];
  text += LoadInto(context, kMsgTooManyLinksAdvice, advice);
  // Both parts share one 8192-unit buffer: a path too long for it is cut.
  if (text.size() > kFormattedMessageUnits - 1) text.resize(kFormattedMessageUnits - 1);
  context.m_Boxes.Show(text, LoadInto(context, kMsgTooManyLinksCaption, caption), platform::MessageBoxStyle::IconError);
}

void ShowPrivilegeFailure(const HelperContext& context) {
  char16_t text[kMessageUnits];
  char16_t caption[kMessageUnits];
  const std::u16string_view textView = LoadInto(context, kMsgPrivilegeFailure, text);
  context.m_Boxes.Show(textView, LoadInto(context, kMsgPrivilegeFailureCaption, caption),
                       platform::MessageBoxStyle::IconError);
}

}  // namespace tnv
