// While another check holds the report, the window's run waits for it and
// says so: a note naming the report and a wait cursor, both gone when the
// run goes on.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/report_wait_notice.h"
#include "window_fixture.h"

using vers::testing::WindowFixture;

namespace {

// Notes each note shown over the window, with its text at that moment.
class NoticeWatch : public QObject {
 public:
  QStringList shown;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("reportWaitNotice"))
      shown << static_cast<QLabel*>(watched)->text();
    return false;
  }
};

}  // namespace

class WindowReportWaitTest : public QObject {
  Q_OBJECT

 private slots:
  void the_notice_names_the_report_until_it_closes();
  void a_run_waits_for_another_check_and_says_so();
};

void WindowReportWaitTest::the_notice_names_the_report_until_it_closes() {
  QWidget window;
  window.show();
  {
    vers::app::ReportWaitNotice notice(&window);
    QVERIFY(!notice.shown());
    notice.show("/home/user/Отчёты/Errors.txt");
    QVERIFY(notice.shown());
    QCOMPARE(notice.text(),
             QStringLiteral("Отчёт пишет другая проверка, ожидание её окончания:\n/home/user/Отчёты/Errors.txt"));
    QVERIFY(QApplication::overrideCursor() != nullptr);
    notice.close();
    QVERIFY(!notice.shown());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    notice.show("/tmp/Errors.txt");
  }
  // Gone with its owner, cursor and all.
  QVERIFY(window.findChild<QLabel*>(QStringLiteral("reportWaitNotice")) == nullptr);
  QVERIFY(QApplication::overrideCursor() == nullptr);
}

void WindowReportWaitTest::a_run_waits_for_another_check_and_says_so() {
  QTemporaryDir programs;
  const QString report = programs.filePath(QStringLiteral("Errors.txt"));
  WindowFixture f(programs.path().toStdString());
  f.window->show();
  f.window->open_at_start({QStringLiteral(VERS_FIXTURES_DIR "/form_known_clean.xls")});

  // Another check holds the report for a moment, then lets it go.
  int held[2];
  QCOMPARE(::pipe(held), 0);
  const pid_t other = ::fork();
  QVERIFY(other >= 0);
  if (other == 0) {
    const int fd = ::open(report.toLocal8Bit().constData(), O_WRONLY | O_CREAT, 0644);
    const bool locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
    const char said = locked ? 'y' : 'n';
    ssize_t ignored = ::write(held[1], &said, 1);
    (void)ignored;
    ::usleep(300'000);
    ::_exit(0);
  }
  ::close(held[1]);
  char said = 0;
  QCOMPARE(::read(held[0], &said, 1), ssize_t(1));
  ::close(held[0]);
  QCOMPARE(said, 'y');

  NoticeWatch watch;
  qApp->installEventFilter(&watch);
  QTest::mouseClick(f.window->btnVerificationData, Qt::LeftButton);
  qApp->removeEventFilter(&watch);
  int status = 0;
  ::waitpid(other, &status, 0);

  QCOMPARE(watch.shown, QStringList{QStringLiteral("Отчёт пишет другая проверка, ожидание её окончания:\n") + report});
  QVERIFY(f.window->findChild<QLabel*>(QStringLiteral("reportWaitNotice")) == nullptr);
  QVERIFY(QApplication::overrideCursor() == nullptr);
  // The run went on once the report was free: its block is there and the
  // report was shown.
  QFile written(report);
  QVERIFY(written.open(QIODevice::ReadOnly));
  QVERIFY(written.readAll().startsWith("\xD4\xE0\xE9\xEB: "));  // «Файл: » in windows-1251
  QCOMPARE(f.shell.launched.size(), size_t(1));
}

QTEST_MAIN(WindowReportWaitTest)
#include "window_report_wait_test.moc"
