// Documents handed to the window from outside its dialog: files and folders
// dropped on the list, files named when the program starts ("Open with");
// and the Delete key in the list.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include "app/handed_over_files.h"
#include "window_fixture.h"

using vers::testing::BoxShown;
using vers::testing::WindowFixture;

namespace {

// Gathers every item's text in list order as QStrings, so QCOMPARE can print both lists when they
// differ.
QStringList texts(const vers::doclist::CheckList& list) {
  QStringList out;
  for (int i = 0; i < list.count(); ++i) out << QString::fromStdString(list.text(i));
  return out;
}

// Gathers each item's tick state in list order, for comparison with an expected QList<bool>.
QList<bool> ticks(const vers::doclist::CheckList& list) {
  QList<bool> out;
  for (int i = 0; i < list.count(); ++i) out << list.ticked(i);
  return out;
}

// Drags `data` over the list and drops it there, as a file manager does;
// whether the list took the drop.
bool drop_on_list(QWidget& list_view, QMimeData& data) {
  // Drag events go to the viewport, which is where a scroll area's contents receive them; the cast
  // relies on the list widget deriving from QAbstractScrollArea.
  QWidget* target = static_cast<QAbstractScrollArea&>(list_view).viewport();
  const QPoint at(20, 20);
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  // If the enter event is refused, no move or drop follows, just as a file manager would stop
  // there.
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton,
                      Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton,
                  Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  // A drop counts as taken only when it is accepted with the copy action; accepting it as a move
  // or link returns false.
  return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

// Turns paths into file URLs, the form in which a file manager hands files over in mime data.
QList<QUrl> local(const QStringList& paths) {
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  return urls;
}

}  // namespace

// The temporary folder is made when the object is built and removed with it; initTestCase fills it
// once, and every test reads its paths through in_dir.
class WindowHandOverTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QString in_dir(const QString& name) const { return dir_.filePath(name); }

 private slots:
  void initTestCase();
  void workbooks_among_what_is_handed_over_data();
  void workbooks_among_what_is_handed_over();
  void dropped_workbooks_are_appended_ticked_without_a_question();
  void other_data_dropped_is_refused();
  void files_given_at_start_are_listed_ticked();
  void the_delete_key_runs_the_remove_command_data();
  void the_delete_key_runs_the_remove_command();
};

// A folder of forms of every kind, with things that are not forms among
// them, as a user keeps them.
void WindowHandOverTest::initTestCase() {
  // Every path below lies in this folder, so the test stops at once if it could not be made.
  QVERIFY(dir_.isValid());
  // mkpath makes the parent folder as well, so one call creates both levels.
  QVERIFY(QDir(dir_.path()).mkpath("формы/вложенная"));
  QVERIFY(QDir(dir_.path()).mkpath("пустая"));
  for (const char* name : {"формы/форма 10.xls", "формы/форма 2.ods", "формы/Форма 3.XLSX", "формы/бланк.xlt",
                           "формы/макрос.xlsm", "формы/записка.txt", "формы/.скрытая.xls", "формы/вложенная/в.xls",
                           "отдельная.xls", "заметки.odt"}) {
    // Opening for writing creates each name as an empty file, which closes when f leaves scope at
    // the end of the loop pass.
    QFile f(in_dir(QString::fromUtf8(name)));
    QVERIFY(f.open(QIODevice::WriteOnly));
  }
}

// Each row pairs the paths handed over with the exact workbook list expected, in order.
void WindowHandOverTest::workbooks_among_what_is_handed_over_data() {
  QTest::addColumn<QStringList>("given");
  QTest::addColumn<QStringList>("workbooks");
  const QString forms = in_dir("формы");
  // Workbook files named directly pass through unchanged and keep the order they were given in.
  QTest::newRow("workbook files as given")
      << QStringList{in_dir("отдельная.xls"), forms + "/бланк.xlt"}
      << QStringList{in_dir("отдельная.xls"), forms + "/бланк.xlt"};
  // Directly inside only, in name order as a file manager shows it: numbers
  // by value, letters whatever their case; hidden files and other kinds left out.
  QTest::newRow("a folder") << QStringList{forms}
                            << QStringList{forms + "/бланк.xlt", forms + "/макрос.xlsm",
                                           forms + "/форма 2.ods", forms + "/Форма 3.XLSX",
                                           forms + "/форма 10.xls"};
  // Neither .odt nor .txt counts, although .ods does, so the expected list is empty.
  QTest::newRow("other files are left out") << QStringList{in_dir("заметки.odt"), forms + "/записка.txt"}
                                            << QStringList{};
  // The ".." is resolved: the expected paths run through the forms folder itself, not through the
  // nested one.
  QTest::newRow("a folder named with ..") << QStringList{forms + "/вложенная/.."}
                                         << QStringList{forms + "/бланк.xlt", forms + "/макрос.xlsm",
                                                        forms + "/форма 2.ods", forms + "/Форма 3.XLSX",
                                                        forms + "/форма 10.xls"};
  QTest::newRow("a folder without workbooks") << QStringList{in_dir("пустая")} << QStringList{};
  // A path that does not exist is kept as given rather than dropped.
  QTest::newRow("a name not there yet stands as given") << QStringList{in_dir("новая.ods")}
                                                        << QStringList{in_dir("новая.ods")};
}

void WindowHandOverTest::workbooks_among_what_is_handed_over() {
  QFETCH(QStringList, given);
  QFETCH(QStringList, workbooks);
  QStringList found;
  // QCOMPARE checks order as well as content, so the sorting described above is part of what is
  // tested.
  for (const std::string& path : vers::app::workbooks_among(given)) found << QString::fromStdString(path);
  QCOMPARE(found, workbooks);
}

void WindowHandOverTest::dropped_workbooks_are_appended_ticked_without_a_question() {
  WindowFixture f;
  f.window->show();
  auto& list = f.window->CheckListBox1->list();
  // A scripted choice of one file fills the list before any drop, and the list then counts as
  // chosen.
  f.dialog.choices = {std::vector<std::string>{"/home/u/выбран.xls"}};
  QTest::mouseClick(f.window->btnChoiceFile, Qt::LeftButton);

  QMimeData files;
  files.setUrls(local({in_dir("отдельная.xls"), in_dir("заметки.odt")}));
  // The .odt in this drop is filtered out, yet the drop is still accepted.
  QVERIFY(drop_on_list(*f.window->CheckListBox1, files));
  QMimeData folder;
  folder.setUrls(local({in_dir("формы")}));
  QVERIFY(drop_on_list(*f.window->CheckListBox1, folder));

  const QString forms = in_dir("формы");
  QCOMPARE(texts(list), (QStringList{"/home/u/выбран.xls", in_dir("отдельная.xls"), forms + "/бланк.xlt",
                                     forms + "/макрос.xlsm", forms + "/форма 2.ods", forms + "/Форма 3.XLSX",
                                     forms + "/форма 10.xls"}));
  // The file chosen in the dialog stays unticked, while every dropped workbook is appended ticked.
  QCOMPARE(ticks(list), (QList<bool>{false, true, true, true, true, true, true}));
  QVERIFY(f.boxes.shown.empty());
  // The dialog opened only for the click; the drops never open it.
  QCOMPARE(f.dialog.openings, 1);
  // The extent covers the widest text again.
  int widest = 0;
  for (int i = 0; i < list.count(); ++i) widest = std::max(widest, f.window->CheckListBox1->text_width(list.text(i)));
  // Example: if the widest text measures 300, the extent must be 302.
  QCOMPARE(list.horizontal_extent(), widest + 2);

  // The list counts as chosen: the next choice asks to add or replace.
  f.boxes.confirm_answers = {true};
  // nullopt stands for a cancelled dialog; only the confirmation shown before it matters here.
  f.dialog.choices = {std::nullopt};
  QTest::mouseClick(f.window->btnChoiceFile, Qt::LeftButton);
  QCOMPARE(f.confirmations(), 1);
  QCOMPARE(f.boxes.shown.front().caption, std::string("Добавить/Заменить файлы"));
}

void WindowHandOverTest::other_data_dropped_is_refused() {
  WindowFixture f;
  f.window->show();
  QMimeData text;
  text.setText(in_dir("отдельная.xls"));
  QMimeData web;
  web.setUrls({QUrl("https://example.org/форма.xls")});
  // Plain text and a non-local URL are both refused at the enter or drop stage.
  QVERIFY(!drop_on_list(*f.window->CheckListBox1, text));
  QVERIFY(!drop_on_list(*f.window->CheckListBox1, web));
  // Local files that are not workbooks are taken, but add nothing.
  QMimeData notes;
  notes.setUrls(local({in_dir("заметки.odt")}));
  // The result is not checked: the drop may be taken, but the .odt must add nothing.
  drop_on_list(*f.window->CheckListBox1, notes);

  QCOMPARE(f.window->CheckListBox1->list().count(), 0);
  QVERIFY(f.boxes.shown.empty());
  // The list is still not chosen: the next choice asks nothing.
  f.dialog.choices = {std::nullopt};
  QTest::mouseClick(f.window->btnChoiceFile, Qt::LeftButton);
  // No confirmation is shown, which proves that the accepted drop left the list unchosen.
  QCOMPARE(f.confirmations(), 0);
}

void WindowHandOverTest::files_given_at_start_are_listed_ticked() {
  // The current folder is switched so that the relative name below resolves inside dir_, and it is
  // restored right after the call.
  const QString old_dir = QDir::currentPath();
  QDir::setCurrent(dir_.path());
  WindowFixture f;
  // As the desktop starts the program for workbooks opened "with" it; a
  // relative name is taken in the current folder.
  f.window->open_at_start({"отдельная.xls", in_dir("формы") + "/форма 2.ods", in_dir("заметки.odt")});
  QDir::setCurrent(old_dir);

  const auto& list = f.window->CheckListBox1->list();
  // The relative name comes back as an absolute path, and the .odt is left out.
  QCOMPARE(texts(list), (QStringList{in_dir("отдельная.xls"), in_dir("формы") + "/форма 2.ods"}));
  QCOMPARE(ticks(list), (QList<bool>{true, true}));
  // The extent grows past the 2 that an empty list would give.
  QVERIFY(list.horizontal_extent() > 2);
  QVERIFY(f.boxes.shown.empty());
  // Verification starts at once on what was given.
  f.boxes.confirm_answers = {true};
  f.dialog.choices = {std::nullopt};
  QTest::mouseClick(f.window->btnChoiceFile, Qt::LeftButton);
  // Items opened at start make the list count as chosen, so the next choice asks to add or
  // replace.
  QCOMPARE(f.confirmations(), 1);

  // Nothing given, nothing listed.
  WindowFixture empty;
  empty.window->open_at_start({});
  QCOMPARE(empty.window->CheckListBox1->list().count(), 0);
}

// Each row gives which of the three items are selected, the answer given, the items left and the
// caption of the one box expected.
void WindowHandOverTest::the_delete_key_runs_the_remove_command_data() {
  QTest::addColumn<QList<bool>>("selected");
  QTest::addColumn<bool>("answer");
  QTest::addColumn<QStringList>("left");
  QTest::addColumn<QString>("caption");  // of the box shown
  QTest::newRow("Yes removes the selected") << QList<bool>{true, false, true} << true << QStringList{"/b.xls"}
                                            << "Удалить файлы из списка";
  QTest::newRow("No keeps them") << QList<bool>{false, true, false} << false
                                 << QStringList{"/a.xls", "/b.xls", "/c.xls"} << "Удалить файлы из списка";
  // With nothing selected, a box with a different caption is shown and no answer is queued.
  QTest::newRow("nothing selected") << QList<bool>{false, false, false} << false
                                    << QStringList{"/a.xls", "/b.xls", "/c.xls"} << "Файлы не выбраны";
}

void WindowHandOverTest::the_delete_key_runs_the_remove_command() {
  QFETCH(QList<bool>, selected);
  QFETCH(bool, answer);
  QFETCH(QStringList, left);
  QFETCH(QString, caption);
  WindowFixture f;
  f.window->show();
  // The test waits until the window is exposed, so that focus and key events can reach the list.
  QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
  auto& list = f.window->CheckListBox1->list();
  f.window->open_at_start({"/a.xls", "/b.xls", "/c.xls"});
  for (int i = 0; i < selected.size(); ++i) list.set_selected(i, selected[i]);
  // An answer is queued only for the rows that expect the removal confirmation.
  if (caption == "Удалить файлы из списка") f.boxes.confirm_answers = {answer};

  // The key event reaches the list only when it has focus.
  f.window->CheckListBox1->setFocus();
  QTest::keyClick(f.window->CheckListBox1, Qt::Key_Delete);

  // Every row shows exactly one box, whatever the selection or the answer.
  QCOMPARE(f.boxes.shown.size(), size_t{1});
  QCOMPARE(QString::fromStdString(f.boxes.shown.front().caption), caption);
  QCOMPARE(texts(list), left);
  QVERIFY(f.boxes.unexpected.empty());
}

// QTEST_MAIN creates the application and runs each private slot, feeding every _data slot's rows
// to the slot of the same name.
QTEST_MAIN(WindowHandOverTest)
#include "window_hand_over_test.moc"
