// The real file-open dialog, driven while it is open: its settings, what it
// returns, and what it remembers from one opening to the next.
#include <QApplication>
#include <QDialogButtonBox>
#include <QListView>
#include <QPushButton>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/open_dialog.h"

using vers::app::OpenDialog;
using Paths = std::vector<std::string>;

namespace {

// The first filter, which the first opening selects; it lists every extension that the four
// filters after it list one by one.
const QString kAll = QStringLiteral("Книги всех видов (*.xls *.xlt *.ods *.xlsx *.xlsm)");
const QString kXls = QStringLiteral("Файл MS Excel (*.xls)");
const QString kXlt = QStringLiteral("Шаблон MS Excel (*.xlt)");

// Opens the dialog and lets `act` work on it once it shows; a dialog that
// `act` leaves open is cancelled, so that a failed check never hangs.
std::optional<Paths> while_open(OpenDialog& open, std::function<void(QFileDialog&)> act) {
  // A zero-delay timer fires only once an event loop runs, which is inside the modal loop of
  // execute, so the dialog is already shown by then. The lambda captures by reference, which holds
  // because execute blocks until the dialog closes.
  QTimer::singleShot(0, [&] {
    QFileDialog* shown = open.shown_dialog();
    if (!shown) return;
    act(*shown);
    // Rejecting a dialog that act left open ends execute with nothing chosen. A QVERIFY that fails
    // inside act returns from act early, and this line still closes the dialog, so the test cannot
    // wait forever.
    if (open.shown_dialog() && shown->isVisible()) shown->reject();
  });
  return open.execute();
}

// What a user types into the name field, then the Open button.
void type_and_open(QFileDialog& dialog, const QString& names) {
  // fileNameEdit and listView are the object names of widgets inside Qt's own non-native dialog;
  // the lookups depend on DontUseNativeDialog being set.
  auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  QVERIFY(edit);
  edit->setText(names);
  auto* buttons = dialog.findChild<QDialogButtonBox*>();
  QVERIFY(buttons);
  QPushButton* open = buttons->button(QDialogButtonBox::Open);
  QVERIFY(open);
  // A disabled Open button would make the click do nothing, and the dialog would then close only
  // through the reject in while_open, so the button's state is checked first.
  QVERIFY2(open->isEnabled(), "the Open button is disabled");
  open->click();
}

}  // namespace

class OpenDialogTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QString in_dir(const QString& name) const { return dir_.filePath(name); }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    // Six empty workbooks of five kinds and one text file; the text file is the one entry that no
    // filter of the dialog should list.
    for (const char* name : {"a.xls", "b.xls", "c.xlt", "d.ods", "e.xlsx", "f.xlsm", "записка.txt"}) {
      QFile f(in_dir(QString::fromUtf8(name)));
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // The later checks expect the dialog to open in this folder and typed relative names to come
    // back as full paths in it.
    QDir::setCurrent(dir_.path());
  }

  void first_opening_has_the_fixed_settings() {
    OpenDialog open;
    while_open(open, [&](QFileDialog& d) {
      QCOMPARE(d.nameFilters(),
               (QStringList{kAll, kXls, kXlt, QStringLiteral("Книга OpenDocument (*.ods)"),
                            QStringLiteral("Книга Office Open XML (*.xlsx *.xlsm)")}));
      QCOMPARE(d.selectedNameFilter(), kAll);
      QVERIFY(d.testOption(QFileDialog::DontUseNativeDialog));
      // Several files at once, from the list or typed.
      auto* files = d.findChild<QListView*>(QStringLiteral("listView"));
      QVERIFY(files);
      QCOMPARE(files->selectionMode(), QAbstractItemView::ExtendedSelection);
      QCOMPARE(d.acceptMode(), QFileDialog::AcceptOpen);
      QVERIFY(d.isSizeGripEnabled());
      QVERIFY(d.defaultSuffix().isEmpty());
      QVERIFY(d.isModal());
    });
  }

  // A folder of forms of any kind shows them all at the first opening.
  void the_first_filter_lists_every_kind_of_workbook() {
    OpenDialog open;
    QStringList listed;
    while_open(open, [&](QFileDialog& d) {
      d.setDirectory(dir_.path());
      auto* files = d.findChild<QListView*>(QStringLiteral("listView"));
      QVERIFY(files);
      const auto names = [files] {
        QStringList out;
        const QModelIndex root = files->rootIndex();
        for (int row = 0; row < files->model()->rowCount(root); ++row)
          out << files->model()->index(row, 0, root).data().toString();
        out.sort();
        return out;
      };
      // The view's model fills in the folder asynchronously, so the count is retried until all six
      // workbooks show; the text file is never among them.
      QTRY_COMPARE(names().size(), 6);
      listed = names();
    });
    QCOMPARE(listed, (QStringList{"a.xls", "b.xls", "c.xlt", "d.ods", "e.xlsx", "f.xlsm"}));
  }

  void several_files_come_back_as_full_paths_in_order() {
    OpenDialog open;
    const auto chosen =
        while_open(open, [](QFileDialog& d) { type_and_open(d, "\"b.xls\" \"a.xls\""); });
    QVERIFY(chosen.has_value());
    QCOMPARE(*chosen, (Paths{in_dir("b.xls").toStdString(), in_dir("a.xls").toStdString()}));
    // Of several files only the first is remembered as the path, and first means first as typed,
    // b.xls, not first when sorted.
    QCOMPARE(open.remembered_path(), in_dir("b.xls"));
    QCOMPARE(open.remembered_filter(), kAll);
  }

  void a_typed_name_that_does_not_exist_is_accepted() {
    OpenDialog open;
    const auto chosen =
        while_open(open, [](QFileDialog& d) { type_and_open(d, "missing.xls"); });
    QVERIFY(chosen.has_value());
    QCOMPARE(*chosen, Paths{in_dir("missing.xls").toStdString()});
  }

  void the_next_opening_starts_with_the_filter_and_first_path_of_the_last_choice() {
    OpenDialog open;
    while_open(open, [&](QFileDialog& d) {
      d.selectNameFilter(kXlt);
      type_and_open(d, "c.xlt");
    });
    QCOMPARE(open.remembered_filter(), kXlt);
    QCOMPARE(open.remembered_path(), in_dir("c.xlt"));

    // Seen in the next opening; a change there that is cancelled is lost.
    while_open(open, [&](QFileDialog& d) {
      QCOMPARE(d.selectedNameFilter(), kXlt);
      // The remembered path shows as its bare file name in the name field, with the dialog opened
      // in that file's folder.
      QCOMPARE(d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(),
               QStringLiteral("c.xlt"));
      QCOMPARE(QDir(d.directory()).canonicalPath(), QDir(dir_.path()).canonicalPath());
      d.selectNameFilter(kXls);
      d.reject();
    });
    // The filter was changed to kXls and then cancelled, so the remembered values are as before,
    // and the third opening checks that the dialog shows kXlt again.
    QCOMPARE(open.remembered_filter(), kXlt);
    QCOMPARE(open.remembered_path(), in_dir("c.xlt"));
    while_open(open, [&](QFileDialog& d) { QCOMPARE(d.selectedNameFilter(), kXlt); });
  }

  void a_cancelled_opening_returns_nothing_and_remembers_nothing() {
    OpenDialog open;
    const auto chosen = while_open(open, [](QFileDialog& d) { d.reject(); });
    QVERIFY(!chosen.has_value());
    QVERIFY(open.remembered_path().isEmpty());
    QVERIFY(open.remembered_filter().isEmpty());
    // Once execute has returned no dialog is shown, so shown_dialog gives null.
    QVERIFY(open.shown_dialog() == nullptr);
  }
};

QTEST_MAIN(OpenDialogTest)
#include "open_dialog_test.moc"
