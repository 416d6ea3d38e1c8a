// The diagnostic trace hook: a line of text built from typed parts (narrow
// texts, UTF-16 texts, integers and hexadecimal words), handed to a sink that
// a test installs; without a sink nothing is formatted. The parts carry their
// own types, so a UTF-16 text given where a narrow one was meant (or the
// other way round) is formatted rightly instead of read as the wrong width.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace tnv {

// A 32-bit word traced as eight lower-case hexadecimal digits (0x32 gives
// "00000032").
struct TraceHex {
  std::uint32_t m_Value = 0;
};

// Where the trace's text goes; null (the default) discards.
using TnvTraceSink = void (*)(std::string_view text);
void SetTnvTraceSink(TnvTraceSink sink);

namespace trace_detail {

bool SinkInstalled();
void Emit(std::string_view text);

void Append(std::string& out, std::string_view text);
void Append(std::string& out, std::u16string_view text);  // as UTF-8
void Append(std::string& out, TraceHex word);
void AppendSigned(std::string& out, std::int64_t number);
void AppendUnsigned(std::string& out, std::uint64_t number);

template <class T>
inline constexpr bool kIsCharacter =
    std::is_same_v<T, char> || std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char> ||
    std::is_same_v<T, wchar_t> || std::is_same_v<T, char8_t> || std::is_same_v<T, char16_t> ||
    std::is_same_v<T, char32_t> || std::is_same_v<T, bool>;

template <class Part>
void AppendPart(std::string& out, const Part& part) {
  if constexpr (std::is_convertible_v<const Part&, std::string_view>) {
    Append(out, std::string_view(part));
  } else if constexpr (std::is_convertible_v<const Part&, std::u16string_view>) {
    Append(out, std::u16string_view(part));
  } else if constexpr (std::is_same_v<Part, TraceHex>) {
    Append(out, part);
  } else if constexpr (std::is_integral_v<Part> && !kIsCharacter<Part>) {
    if constexpr (std::is_signed_v<Part>)
      AppendSigned(out, part);
    else
      AppendUnsigned(out, part);
  } else {
    static_assert(!sizeof(Part), "a trace part is a text, a UTF-16 text, an integer or a TraceHex");
  }
}

}  // namespace trace_detail

// Traces the parts, one after another, as one text.
template <class... Parts>
void TnvTrace(const Parts&... parts) {
  if (!trace_detail::SinkInstalled()) return;  // the suite writes no trace output
  std::string text;
  (trace_detail::AppendPart(text, parts), ...);
  trace_detail::Emit(text);
}

}  // namespace tnv
