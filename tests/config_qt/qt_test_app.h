// One offscreen QApplication for a test program: the widgets are built and
// laid out as on a screen, without one.
#pragma once

#include <QApplication>

namespace tnv::test {

inline void EnsureQtApplication() {
  if (QApplication::instance() != nullptr) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "tnvconfig-test";
  static char* argv[] = {name, nullptr};
  static QApplication application(argc, argv);
}

}  // namespace tnv::test
