// The locale a test runs TnvConfig in: LANG as given, LC_ALL and LC_MESSAGES
// unset, so the interface language a test expects does not depend on the
// locale of the shell that started it. All three come back at the end.
#pragma once

#include <cstdlib>
#include <string>

#include "tests/support/test_support.h"

namespace tnv::test {

class LocaleEnvironment {
 public:
  explicit LocaleEnvironment(const std::string& lang) {
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::setenv("LANG", lang.c_str(), 1);
  }

 private:
  ScopedEnvironmentVariable m_All{"LC_ALL"};
  ScopedEnvironmentVariable m_Messages{"LC_MESSAGES"};
  ScopedEnvironmentVariable m_Lang{"LANG"};
};

}  // namespace tnv::test
