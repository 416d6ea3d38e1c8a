#include <atomic>
#include <cstdarg>

#include "settings/tnv_settings.h"

namespace tnv {
namespace {

std::atomic<TnvTraceSink> g_TraceSink{nullptr};

}  // namespace

void TnvTrace(const char* format, ...) {
  const TnvTraceSink sink = g_TraceSink.load(std::memory_order_acquire);
  if (sink == nullptr) return;  // the suite writes no trace output
  std::va_list args;
  va_start(args, format);
  sink(format, args);
  va_end(args);
}

void SetTnvTraceSink(TnvTraceSink sink) { g_TraceSink.store(sink, std::memory_order_release); }

}  // namespace tnv
