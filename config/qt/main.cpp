// TnvConfig: the configuration program's Qt view.
//   --page N   starts with page N (in page order) selected, for screenshots.
#include <QApplication>
#include <QStringList>

#include "config/qt/tnv_config_app.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  tnv::config::qt::CTnvConfigApp app;
  app.InitInstance();
  const QStringList arguments = QApplication::arguments();
  const qsizetype page = arguments.indexOf(QStringLiteral("--page"));
  if (page >= 0 && page + 1 < arguments.size()) app.Sheet().SelectPage(arguments[page + 1].toInt());
  return app.Run();
}
