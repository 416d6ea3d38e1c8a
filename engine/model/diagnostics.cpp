/*
 * Passes diagnostic lines to a process-wide sink held in an atomic pointer.
 */
#include "engine/model/diagnostics.h"

#include <atomic>

namespace tnv {
namespace {

std::atomic<DiagnosticSink> g_Sink{nullptr};

}  // namespace

void SetDiagnosticSink(DiagnosticSink sink) { g_Sink.store(sink, std::memory_order_release); }

void Diagnose(std::string_view line) {
  // Loaded once, so a concurrent reset to null cannot fall between test and call.
  const DiagnosticSink sink = g_Sink.load(std::memory_order_acquire);
  if (sink != nullptr) sink(line);
}

}  // namespace tnv
