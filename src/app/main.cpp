// vers: the window program. It starts Qt, builds the one window frmMain and
// runs the event loop until the user confirms quitting, or until the desktop
// session ends or the process is told to stop. The files named on the
// command line (the desktop's "Open with") start in the list, ticked; Qt's
// own options, such as -platform, still reach Qt. It loads no settings and
// always exits with 0.
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLocale>

#include "app/qt_words.h"
#include "app/session_end.h"
#include "app/un_Main.h"
#include "platform/program_dir.h"
#include "platform/report_viewer.h"
#include "platform/shell.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("vers"));
  QGuiApplication::setDesktopFileName(QStringLiteral("vers"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/vers.png")));
  // Qt's own words (the file dialog, the boxes) in the user's language;
  // without Qt's translation files installed they stay English.
  vers::app::QtWords qt_words;
  if (qt_words.load_for(QLocale())) QApplication::installTranslator(&qt_words);

  // The report beside the programs, or the user's own in a system install;
  // the desktop is handed a UTF-8 rendition of it.
  const vers::platform::ProgramPlaces places = vers::platform::program_places();
  vers::platform::make_report_folder(places);
  vers::platform::DesktopShell shell;
  vers::platform::ReportViewer report_viewer(shell, vers::platform::report_rendition_folder());

  vers::app::TfrmMain frmMain({shell, places, nullptr, nullptr, nullptr, &report_viewer});
  vers::app::SessionEnd session_end([&frmMain] { frmMain.end_without_asking(); });
  // What is left of the command line once Qt has taken its own options.
  QStringList files;
  for (int i = 1; i < argc; ++i) files << QFile::decodeName(argv[i]);
  frmMain.open_at_start(files);
  frmMain.show();
  QApplication::exec();
  return 0;
}
