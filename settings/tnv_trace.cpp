/*
 * Holds the single process-wide trace sink and the non-template half of the trace. TnvTrace asks
 * SinkInstalled, adds each part to one string through the appending functions, and passes that
 * string to Emit. The sink is an atomic pointer, so it can be exchanged while another thread
 * traces.
 */
#include "settings/tnv_trace.h"

#include <atomic>
#include <cstdio>

#include "platform/text.h"

namespace tnv {
namespace {

std::atomic<TnvTraceSink> g_TraceSink{nullptr};

}  // namespace

void SetTnvTraceSink(TnvTraceSink sink) { g_TraceSink.store(sink, std::memory_order_release); }

namespace trace_detail {

bool SinkInstalled() { return g_TraceSink.load(std::memory_order_acquire) != nullptr; }

void Emit(std::string_view text) {
  // Asked again: the sink may have gone while the text was being built.
  if (const TnvTraceSink sink = g_TraceSink.load(std::memory_order_acquire)) sink(text);
}

void Append(std::string& out, std::string_view text) { out += text; }

void Append(std::string& out, std::u16string_view text) { out += Utf16ToUtf8(text); }

void Append(std::string& out, TraceHex word) {
  // Eight digits and the terminating NUL, enough for any 32-bit word.
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(word.m_Value));
  out += digits;
}

void AppendSigned(std::string& out, std::int64_t number) { out += std::to_string(number); }

void AppendUnsigned(std::string& out, std::uint64_t number) { out += std::to_string(number); }

}  // namespace trace_detail
}  // namespace tnv
