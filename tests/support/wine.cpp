/*
 * Looks for Wine's own export in the loaded ntdll once, then answers later calls from a
 * thread-safe static.
 */
#include "tests/support/wine.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tnv::test {

bool RunningUnderWine() {
#ifdef _WIN32
  static const bool underWine = [] {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
  }();
  return underWine;
#else
  return false;
#endif
}

}  // namespace tnv::test
