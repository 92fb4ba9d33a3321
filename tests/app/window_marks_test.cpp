// The outcome of a run stays visible in the list: a mark and a tooltip on
// each item verified, gone when the items change or the next run starts;
// and a failure that ends a run names its document.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "window_fixture.h"

using vers::app::OutcomeMark;
using vers::platform::BoxIcon;
using vers::platform::ShowMode;
using vers::testing::BoxShown;
using vers::testing::WindowFixture;

Q_DECLARE_METATYPE(std::optional<OutcomeMark>)

namespace {

QString fixture(const char* name) { return QStringLiteral(VERS_FIXTURES_DIR "/") + name; }

// A window whose report goes to a folder of its own, with the given
// workbooks listed (those handed over are ticked).
struct MarkedWindow {
  explicit MarkedWindow(const QStringList& workbooks) : f(programs.path().toStdString()) {
    f.window->show();
    f.window->open_at_start(workbooks);
  }
  vers::doclist::CheckList& list() { return f.window->CheckListBox1->list(); }
  vers::app::CheckListBox& box() { return *f.window->CheckListBox1; }
  void run() { QTest::mouseClick(f.window->btnVerificationData, Qt::LeftButton); }
  QList<std::optional<OutcomeMark>> marks() {
    QList<std::optional<OutcomeMark>> out;
    for (int i = 0; i < list().count(); ++i) out << box().mark(i);
    return out;
  }
  std::string report() const { return programs.filePath("Errors.txt").toStdString(); }

  QTemporaryDir programs;
  WindowFixture f;
};

}  // namespace

class WindowMarksTest : public QObject {
  Q_OBJECT

 private slots:
  void each_verified_item_shows_its_outcome();
  void the_marks_change_nothing_of_the_list_and_the_run();
  void the_marks_go_when_the_items_change_data();
  void the_marks_go_when_the_items_change();
  void the_marks_go_when_the_next_run_starts();
  void a_failure_in_the_report_writer_names_its_document();
};

void WindowMarksTest::each_verified_item_shows_its_outcome() {
  MarkedWindow w({fixture("form_known_clean.xls"), fixture("form_known_errors.ods"),
                  fixture("form_unknown_code.xlsx"), fixture("form_no_data_adr.xls"),
                  fixture("form_known_clean.ods"), fixture("formula/formula_uncomputable.xlsx")});
  w.list().set_ticked(4, false);  // not verified: no mark

  w.run();

  QCOMPARE(w.marks(), (QList<std::optional<OutcomeMark>>{OutcomeMark::NoErrors, OutcomeMark::FailedChecks,
                                                         OutcomeMark::UnknownForm, OutcomeMark::NotRead,
                                                         std::nullopt, OutcomeMark::FailedChecks}));
  QCOMPARE(w.box().mark_tooltip(0), QStringLiteral("Форма 0609552: ошибки в документе не найдены"));
  QCOMPARE(w.box().mark_tooltip(1), QStringLiteral("Форма 0606024: не выполнено проверок: 6"));
  QCOMPARE(w.box().mark_tooltip(2),
           QStringLiteral("Неизвестный документ: код формы «0606025» не из списка известных форм"));
  QCOMPARE(w.box().mark_tooltip(3),
           "Неизвестный документ: код формы не прочитан: Книга «" + fixture("form_no_data_adr.xls") +
               "»: В книге нет таблицы «Data_Adr»: нет ни такого имени, ни такого листа");
  QVERIFY(w.box().mark_tooltip(4).isEmpty());
  // Checks whose results could be neither read nor computed count as failed.
  QCOMPARE(w.box().mark_tooltip(5), QStringLiteral("Форма 0606024: не выполнено проверок: 2, из них не вычислено: 2"));

  // As the list shows them: a tooltip, and a picture in front of every text
  // (a blank one where there is no mark), so that the texts stay aligned.
  const QAbstractItemModel& model = *w.box().model();
  QCOMPARE(model.index(1, 0).data(Qt::ToolTipRole).toString(), w.box().mark_tooltip(1));
  QVERIFY(!model.index(4, 0).data(Qt::ToolTipRole).isValid());
  for (int row = 0; row < 5; ++row)
    QVERIFY2(!model.index(row, 0).data(Qt::DecorationRole).value<QIcon>().isNull(), qPrintable(QString::number(row)));
  const QImage ok = model.index(0, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(11).toImage();
  const QImage failed = model.index(1, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(11).toImage();
  const QImage blank = model.index(4, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(11).toImage();
  QVERIFY(ok != failed);
  QCOMPARE(blank.pixelColor(5, 5).alpha(), 0);
  QVERIFY(ok.pixelColor(5, 1).alpha() > 0);
  // The lines are as wide as the extent and a mark's room.
  QVERIFY(model.index(0, 0).data(Qt::SizeHintRole).toSize().width() > w.list().horizontal_extent());
}

void WindowMarksTest::the_marks_change_nothing_of_the_list_and_the_run() {
  MarkedWindow w({fixture("form_known_errors.xls"), fixture("form_unknown_code.xls"), fixture("window_form.xls")});
  w.list().set_ticked(1, false);
  w.list().set_selected(0, true);
  w.list().set_selected(1, true);
  w.list().set_current_item(1);
  const int extent = w.list().horizontal_extent();

  w.run();

  QCOMPARE(w.marks(), (QList<std::optional<OutcomeMark>>{OutcomeMark::FailedChecks, std::nullopt,
                                                         OutcomeMark::FailedChecks}));
  QCOMPARE(w.list().count(), 3);
  QVERIFY(w.list().ticked(0) && !w.list().ticked(1) && w.list().ticked(2));
  QVERIFY(w.list().selected(0) && w.list().selected(1) && !w.list().selected(2));
  QCOMPARE(w.list().current_item(), 1);
  QCOMPARE(w.list().horizontal_extent(), extent);
  // The report is written and opened as ever.
  QCOMPARE(w.f.shell.launched, (std::vector<std::pair<std::string, ShowMode>>{{w.report(), ShowMode::Normal}}));
  QFile report(QString::fromStdString(w.report()));
  QVERIFY(report.open(QIODevice::ReadOnly));
  QVERIFY(report.readAll().startsWith("\xD4\xE0\xE9\xEB: " VERS_FIXTURES_DIR "/form_known_errors.xls\r\n"));
  // FilesChosen is as it was: the next choice asks to add or replace.
  w.f.boxes.confirm_answers = {true};
  w.f.dialog.choices = {std::nullopt};
  QTest::mouseClick(w.f.window->btnChoiceFile, Qt::LeftButton);
  QCOMPARE(w.f.confirmations(), 1);
  QVERIFY(w.box().mark(0).has_value());  // a cancelled choice changes no item
}

using ListChange = std::function<void(MarkedWindow&)>;
Q_DECLARE_METATYPE(ListChange)

void WindowMarksTest::the_marks_go_when_the_items_change_data() {
  QTest::addColumn<ListChange>("change");
  QTest::addColumn<bool>("marks_go");
  QTest::newRow("files chosen and added") << ListChange([](MarkedWindow& w) {
    w.f.boxes.confirm_answers = {true};
    w.f.dialog.choices = {std::vector<std::string>{"/home/u/ещё.xls"}};
    QTest::mouseClick(w.f.window->btnChoiceFile, Qt::LeftButton);
  }) << true;
  QTest::newRow("the list replaced") << ListChange([](MarkedWindow& w) {
    w.f.boxes.confirm_answers = {false};
    w.f.dialog.choices = {std::nullopt};
    QTest::mouseClick(w.f.window->btnChoiceFile, Qt::LeftButton);
  }) << true;
  QTest::newRow("an item removed") << ListChange([](MarkedWindow& w) {
    w.list().set_selected(1, true);
    w.f.boxes.confirm_answers = {true};
    QTest::mouseClick(w.f.window->btnCleanList, Qt::LeftButton);
  }) << true;
  QTest::newRow("files dropped") << ListChange([](MarkedWindow& w) {
    w.f.window->CheckListBox1DragDrop({fixture("form_known_clean.xls")});
  }) << true;
  QTest::newRow("removal answered No") << ListChange([](MarkedWindow& w) {
    w.list().set_selected(1, true);
    w.f.boxes.confirm_answers = {false};
    QTest::mouseClick(w.f.window->btnCleanList, Qt::LeftButton);
  }) << false;
  QTest::newRow("ticks and selection") << ListChange([](MarkedWindow& w) {
    QTest::mouseClick(w.f.window->btnInvertCheck, Qt::LeftButton);
    w.list().set_selected(0, true);
    w.list().set_current_item(1);
  }) << false;
}

void WindowMarksTest::the_marks_go_when_the_items_change() {
  QFETCH(ListChange, change);
  QFETCH(bool, marks_go);
  MarkedWindow w({fixture("form_known_clean.xls"), fixture("form_unknown_code.xls")});
  w.run();
  QCOMPARE(w.marks(), (QList<std::optional<OutcomeMark>>{OutcomeMark::NoErrors, OutcomeMark::UnknownForm}));

  change(w);

  for (int i = 0; i < w.list().count(); ++i) {
    QCOMPARE(w.box().mark(i).has_value(), !marks_go);
    QCOMPARE(w.box().model()->index(i, 0).data(Qt::DecorationRole).isValid(), !marks_go);
  }
  QVERIFY(w.f.boxes.unexpected.empty());
}

void WindowMarksTest::the_marks_go_when_the_next_run_starts() {
  MarkedWindow w({fixture("form_known_clean.xls"), fixture("form_known_errors.xls")});
  w.list().set_ticked(1, false);
  w.run();
  QCOMPARE(w.marks(), (QList<std::optional<OutcomeMark>>{OutcomeMark::NoErrors, std::nullopt}));

  w.list().set_ticked(0, false);
  w.list().set_ticked(1, true);
  w.run();
  QCOMPARE(w.marks(), (QList<std::optional<OutcomeMark>>{std::nullopt, OutcomeMark::FailedChecks}));

  // A run with nothing ticked starts too, and only says so.
  w.list().set_ticked(1, false);
  w.run();
  QCOMPARE(w.marks(), (QList<std::optional<OutcomeMark>>{std::nullopt, std::nullopt}));
  QCOMPARE(w.f.boxes.shown.back().text, std::string("Выберите документ для проверки."));
}

// Among many documents the one that stopped the run is named: a known form
// without its table of checks.
void WindowMarksTest::a_failure_in_the_report_writer_names_its_document() {
  MarkedWindow w({fixture("form_known_clean.xls"), fixture("form_no_t_check.xls"), fixture("form_known_errors.xls")});

  w.run();

  QCOMPARE(w.f.boxes.shown.size(), size_t{1});
  const BoxShown& box = w.f.boxes.shown.front();
  QVERIFY(box.kind == BoxShown::Kind::Notice);
  QCOMPARE(QString::fromStdString(box.text),
           "Книга «" + fixture("form_no_t_check.xls") +
               "»: В книге нет таблицы «T_Check»: нет ни такого имени, ни такого листа.");
  QCOMPARE(box.caption, std::string("Модуль проверки по формулам логического и арифметического контроля"));
  QVERIFY(box.icon == BoxIcon::Stop);
  // The run ended there: the report is not opened, the third is not verified.
  QVERIFY(w.f.shell.launched.empty());
  QCOMPARE(w.marks(), (QList<std::optional<OutcomeMark>>{OutcomeMark::NoErrors, std::nullopt, std::nullopt}));
}

QTEST_MAIN(WindowMarksTest)
#include "window_marks_test.moc"
