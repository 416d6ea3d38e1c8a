// Forced into every Windows test build: setenv and unsetenv as POSIX has
// them, over the C runtime's _putenv_s (which changes the process
// environment too, so that the system's calls see the change).
#pragma once

#include <stdlib.h>

inline int setenv(const char* name, const char* value, int overwrite) {
  if (overwrite == 0 && ::getenv(name) != nullptr) return 0;
  return ::_putenv_s(name, value) == 0 ? 0 : -1;
}

inline int unsetenv(const char* name) { return ::_putenv_s(name, "") == 0 ? 0 : -1; }
