/*
 * With the test hooks built in, holds a worker at a named point by creating a marker file and then
 * polling the caller's predicate; without them both functions are stubs. If the marker cannot be
 * opened, the worker goes on without waiting.
 */
#include "platform/test_pause.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/file.h"
#include "platform/text.h"

namespace tnv::platform {

#if defined(TNV_TEST_HOOKS)

bool TestPausePointsBuiltIn() { return true; }

void TestPausePoint(std::string_view point, const std::function<bool()>& released) {
  const char* setting = std::getenv("TNV_TEST_PAUSE");
  if (setting == nullptr) return;
  const std::string_view text(setting);
  const std::size_t colon = text.find(':');
  // Only the first colon splits the setting, so the marker's path may hold more: "walk:C:/m" gives
  // the point "walk" and the path "C:/m".
  if (colon == std::string_view::npos || text.substr(0, colon) != point) return;
  FileHandle marker;
  // WriteTruncate never follows a link at the name; the file is ours alone.
  if (OpenFile(Utf8ToUtf16(text.substr(colon + 1)), OpenMode::WriteTruncate, marker) != 0) return;
  (void)marker.Write(point.data(), point.size());  // the marker's presence is what counts
  (void)marker.Close();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!released() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

#else

bool TestPausePointsBuiltIn() { return false; }
void TestPausePoint(std::string_view, const std::function<bool()>&) {}

#endif

}  // namespace tnv::platform
