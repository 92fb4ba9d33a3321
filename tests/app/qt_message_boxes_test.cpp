// The boxes as Qt shows them: captions, texts, buttons, default button and
// icon, and the answer that each button gives.
#include <QApplication>
#include <QLibraryInfo>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <functional>

#include "app/qt_message_boxes.h"

using vers::app::QtMessageBoxes;
using vers::platform::BoxIcon;

namespace {

// Runs `act` on the box once it shows; a box that `act` leaves open is
// ended as if No were pressed, so that a failed check never hangs.
void when_shown(std::function<void(QMessageBox&)> act) {
  // act is copied into the lambda because the zero-delay timer fires after when_shown has
  // returned, inside the modal loop of the box that the call under test opens next.
  QTimer::singleShot(0, [act] {
    // The box is found as the active modal widget, so exactly this one box is expected to be up
    // when the timer fires.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    QVERIFY2(box, "no message box is shown");
    act(*box);
    // done(No) ends the box's loop even for a box that ignores Escape and the close box, so a
    // QVERIFY that failed in act, returning from act early, cannot leave the test waiting.
    if (box->isVisible()) box->done(QMessageBox::No);
  });
}

QList<QMessageBox::StandardButton> buttons_of(const QMessageBox& box) {
  QList<QMessageBox::StandardButton> out;
  // Sorting by StandardButton value makes the order independent of how the platform lays out the
  // buttons; Yes has a smaller value than No, so a confirmation gives Yes, then No.
  for (QAbstractButton* b : box.buttons()) out << box.standardButton(b);
  std::sort(out.begin(), out.end());
  return out;
}

// The captions of the box's buttons, in the order of buttons_of.
QStringList captions_of(const QMessageBox& box) {
  QStringList out;
  for (QMessageBox::StandardButton which : buttons_of(box)) out << box.button(which)->text();
  return out;
}

}  // namespace

class QtMessageBoxesTest : public QObject {
  Q_OBJECT

 private slots:
  void two_line_texts_show_one_line_break_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // Each LF CR pair becomes one LF: a LF with no CR after it passes unchanged, and two pairs
    // become two line feeds.
    QTest::newRow("line feed, carriage return") << "one\n\rtwo" << "one\ntwo";
    QTest::newRow("one line") << "Файлы для удаления не выбраны." << "Файлы для удаления не выбраны.";
    QTest::newRow("a lone line feed stays") << "a\nb" << "a\nb";
    QTest::newRow("two breaks") << "a\n\r\n\rb" << "a\n\nb";
  }
  void two_line_texts_show_one_line_break() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(vers::app::box_text(text.toStdString()), shown);
  }

  void the_confirmation_box_data() {
    QTest::addColumn<int>("press");  // the key or button that answers
    QTest::addColumn<bool>("consent");
    QTest::newRow("Yes") << int(QMessageBox::Yes) << true;
    QTest::newRow("No") << int(QMessageBox::No) << false;
    // Return presses the default button, which is Yes, so consent comes back true without a click.
    QTest::newRow("Enter takes the default") << int(Qt::Key_Return) << true;
  }
  void the_confirmation_box() {
    QFETCH(int, press);
    QFETCH(bool, consent);
    QWidget window;
    window.show();
    QtMessageBoxes boxes(&window);
    when_shown([&](QMessageBox& box) {
      QCOMPARE(box.windowTitle(), QStringLiteral("Удалить файлы из списка"));
      QCOMPARE(box.text(), QStringLiteral("Удалить выделенные файлы из списка?\n"
                                          "Для удаления нажмите кнопку Да"));
      QCOMPARE(box.textFormat(), Qt::PlainText);
      QCOMPARE(box.icon(), QMessageBox::Question);
      QCOMPARE(buttons_of(box), (QList<QMessageBox::StandardButton>{QMessageBox::Yes,
                                                                     QMessageBox::No}));
      QCOMPARE(captions_of(box), (QStringList{"Да", "Нет"}));
      QCOMPARE(box.defaultButton(), box.button(QMessageBox::Yes));
      QCOMPARE(box.parentWidget(), &window);
      // press holds either a key code or a StandardButton value; only Qt::Key_Return is a key
      // here, so comparing with it tells the two apart.
      if (press == Qt::Key_Return)
        QTest::keyClick(&box, Qt::Key(press));
      else
        box.button(QMessageBox::StandardButton(press))->click();
    });
    // The text is passed broken by LF CR and is expected in the box broken by one LF, as box_text
    // does for the data rows above.
    QCOMPARE(boxes.confirm("Удалить выделенные файлы из списка?\n\rДля удаления нажмите кнопку Да",
                           "Удалить файлы из списка"),
             consent);
  }

  // One Escape must not empty a long list: only Yes or No answers.
  void escape_and_the_close_box_leave_the_confirmation_box_open() {
    QWidget window;
    window.show();
    QtMessageBoxes boxes(&window);
    bool stayed = false;
    when_shown([&](QMessageBox& box) {
      // Escape is refused, so the box stays visible, and so is a close request; only Yes ends it
      // here.
      QTest::keyClick(&box, Qt::Key_Escape);
      QVERIFY(box.isVisible());
      // QWidget::close returns false when the close event is ignored, which is how the refusal is
      // seen.
      QVERIFY(!box.close());  // what the close box asks for
      QVERIFY(box.isVisible());
      stayed = true;
      box.button(QMessageBox::Yes)->click();
    });
    QVERIFY(boxes.confirm("Вы действительно хотите выйти из программы?", "Сообщение"));
    QVERIFY(stayed);
  }

  // The texts name the buttons, so their captions hold whatever
  // translation of Qt is loaded.
  void the_captions_hold_under_another_translation() {
    QTranslator german;
    const bool loaded =
        german.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // When the German Qt translation is not installed the test still runs, and only checks the
    // captions under the translation already in place.
    if (loaded) QApplication::installTranslator(&german);
    QtMessageBoxes boxes;
    QStringList confirmation, notice;
    when_shown([&](QMessageBox& box) {
      confirmation = captions_of(box);
      box.button(QMessageBox::No)->click();
    });
    QVERIFY(!boxes.confirm("?", "Сообщение"));
    when_shown([&](QMessageBox& box) {
      notice = captions_of(box);
      box.button(QMessageBox::Ok)->click();
    });
    boxes.notice("!", "Файлы не выбраны", BoxIcon::Question);
    if (loaded) QApplication::removeTranslator(&german);
    // The captions are compared only after the translator is removed, so a failed comparison,
    // which returns early, cannot leave it installed.
    QCOMPARE(confirmation, (QStringList{"Да", "Нет"}));
    QCOMPARE(notice, QStringList{"ОК"});
  }

  void a_notice_has_one_ok_button_and_its_icon_data() {
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("shown");
    QTest::newRow("question") << int(BoxIcon::Question) << int(QMessageBox::Question);
    // Stop shows as Qt's Critical icon; the other kinds map to the icon of the same name, and None
    // to NoIcon.
    QTest::newRow("stop") << int(BoxIcon::Stop) << int(QMessageBox::Critical);
    QTest::newRow("warning") << int(BoxIcon::Warning) << int(QMessageBox::Warning);
    QTest::newRow("information") << int(BoxIcon::Information) << int(QMessageBox::Information);
    QTest::newRow("none") << int(BoxIcon::None) << int(QMessageBox::NoIcon);
  }
  void a_notice_has_one_ok_button_and_its_icon() {
    QFETCH(int, icon);
    QFETCH(int, shown);
    QtMessageBoxes boxes;
    bool seen = false;
    when_shown([&](QMessageBox& box) {
      QCOMPARE(box.windowTitle(), QStringLiteral("Файлы не выбраны"));
      QCOMPARE(box.text(), QStringLiteral("Файлы для удаления не выбраны."));
      QCOMPARE(int(box.icon()), shown);
      QCOMPARE(buttons_of(box), QList<QMessageBox::StandardButton>{QMessageBox::Ok});
      QCOMPARE(captions_of(box), QStringList{"ОК"});
      seen = true;
      // Return closes the notice through its one OK button.
      QTest::keyClick(&box, Qt::Key_Return);
    });
    boxes.notice("Файлы для удаления не выбраны.", "Файлы не выбраны", BoxIcon(icon));
    QVERIFY(seen);
  }

  void a_notice_and_the_information_message_close_with_ok_enter_or_escape_data() {
    QTest::addColumn<bool>("information");
    QTest::addColumn<int>("press");  // a key, or 0 for the OK button
    // Three ways of closing for each of the two boxes give six rows, named for example notice:
    // Escape.
    for (bool information : {false, true}) {
      const char* which = information ? "information" : "notice";
      QTest::addRow("%s: OK", which) << information << 0;
      QTest::addRow("%s: Enter", which) << information << int(Qt::Key_Return);
      QTest::addRow("%s: Escape", which) << information << int(Qt::Key_Escape);
    }
  }
  void a_notice_and_the_information_message_close_with_ok_enter_or_escape() {
    QFETCH(bool, information);
    QFETCH(int, press);
    QtMessageBoxes boxes;
    bool closed = false;
    when_shown([&](QMessageBox& box) {
      if (press)
        QTest::keyClick(&box, Qt::Key(press));
      else
        box.button(QMessageBox::Ok)->click();
      // Read right after the press, inside the handler: a box still visible here would be ended by
      // when_shown with No, and closed would stay false.
      closed = !box.isVisible();
    });
    if (information)
      boxes.information("Выберите документ для проверки.");
    else
      boxes.notice("Файлы для удаления не выбраны.", "Файлы не выбраны", BoxIcon::Question);
    QVERIFY(closed);
  }

  void the_information_message_is_titled_and_centred_on_the_screen() {
    QWidget window;
    // The window sits at the screen's top-left corner, so a box centred on the window rather than
    // the screen would fail the check below.
    window.setGeometry(0, 0, 200, 100);
    window.show();
    QtMessageBoxes boxes(&window);
    bool seen = false;
    when_shown([&](QMessageBox& box) {
      QCOMPARE(box.windowTitle(),
               QStringLiteral("Модуль проверки по формулам логического и арифметического контроля"));
      QCOMPARE(box.text(), QStringLiteral("Проверка завершена"));
      QCOMPARE(box.icon(), QMessageBox::NoIcon);
      QCOMPARE(buttons_of(box), QList<QMessageBox::StandardButton>{QMessageBox::Ok});
      // The information message has no parent even though QtMessageBoxes was given a window.
      QVERIFY(box.parentWidget() == nullptr);
      const QPoint centre = box.screen()->availableGeometry().center();
      // A tolerance of four pixels, counted as the Manhattan distance between the two centres,
      // allows for rounding and the frame's size.
      QVERIFY2((box.frameGeometry().center() - centre).manhattanLength() <= 4,
               "the box is not centred on the screen");
      seen = true;
      box.button(QMessageBox::Ok)->click();
    });
    boxes.information("Проверка завершена");
    QVERIFY(seen);
  }
};

QTEST_MAIN(QtMessageBoxesTest)
#include "qt_message_boxes_test.moc"
