// TnvConfig: the configuration program's Qt view.
//   --page N   starts with the page of id N selected, for screenshots.
//   --help, --version   print their text and exit, without a display.
#include <QApplication>
#include <QStringList>

#include <cstdio>
#include <cstring>

#include "config/program_version.h"
#include "config/qt/tnv_config_app.h"

namespace {

constexpr const char kUsage[] =
    "Usage: TnvConfig [--page N]\n"
    "\n"
    "Changes the settings of Tarnvell in a window of property pages: the\n"
    "interface language and general switches, and the overlay icons that mark\n"
    "hard links, junctions and symbolic links (kept in the user's settings\n"
    "store, see tnvreg --help). Steps that need administrator rights run\n"
    "through TnvUacHelper.\n"
    "\n"
    "Options:\n"
    "  --page N    start with the page of id N selected: 131 general, 132 hard\n"
    "              link icon, 133 junction icon, 130 symbolic link icon\n"
    "  --help      print this text and exit\n"
    "  --version   print the program's version and exit\n"
    "\n"
    "Qt's own options (such as -platform) are accepted as well.\n";

// --help and --version are answered before a QApplication exists: it would
// need a display, and packaging tools such as help2man run without one.
bool AnswersWithoutWindow(int argc, char** argv, int& exitCode) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      exitCode = 0;
      return true;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("TnvConfig (Tarnvell) %u.%u.%u\n", tnv::config::kProgramVersionMajor,
                  tnv::config::kProgramVersionMinor, tnv::config::kProgramVersionPatch);
      exitCode = 0;
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (int exitCode = 0; AnswersWithoutWindow(argc, argv, exitCode)) return exitCode;
  QApplication application(argc, argv);
  tnv::config::qt::CTnvConfigApp app;
  app.InitInstance();
  const QStringList arguments = QApplication::arguments();
  const qsizetype page = arguments.indexOf(QStringLiteral("--page"));
  if (page >= 0 && page + 1 < arguments.size()) app.Sheet().SelectPage(arguments[page + 1].toInt());
  return app.Run();
}
