// Qt's own words in the user's language: the file dialog in Russian under a
// Russian locale, the types of its entries included.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "app/qt_words.h"

using vers::app::QtWords;

class QtWordsTest : public QObject {
  Q_OBJECT

 private slots:
  // init runs before each test function, so both are skipped when Qt's Russian catalogue
  // qtbase_ru.qm is missing from Qt's translations folder.
  void init() {
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ru.qm"))
      QSKIP("Qt's translations are not installed (package qt6-translations-l10n)");
  }

  void the_types_of_entries_are_translated_too() {
    QtWords words;
    QVERIFY(words.load_for(QLocale(QLocale::Russian, QLocale::Russia)));
    // The third argument is the disambiguation the text is stored under; Drive below is found with
    // none.
    QCOMPARE(words.translate("QAbstractFileIconProvider", "Folder", "All other platforms"),
             QStringLiteral("Папка"));
    QCOMPARE(words.translate("QAbstractFileIconProvider", "Drive"), QStringLiteral("Диск"));
    // The rest of the translation as Qt's own.
    QCOMPARE(words.translate("QFileDialog", "Folder"), QStringLiteral("Папка"));
    // A text the catalogue lacks gives an empty string, not the source text.
    QVERIFY(words.translate("QAbstractFileIconProvider", "no such words").isEmpty());
  }

  void the_file_dialog_speaks_russian() {
    QtWords words;
    QVERIFY(words.load_for(QLocale(QLocale::Russian, QLocale::Russia)));
    QApplication::installTranslator(&words);
    QTemporaryDir dir;
    // The folder's only entry, so the listing has exactly one row.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("формы")));
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setDirectory(dir.path());
    dialog.show();
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    QVERIFY(details);
    const auto folder_type = [&] {
      const QModelIndex root = details->rootIndex();
      const int rows = details->model()->rowCount(root);
      // Column 2 of the detail view is the type column; while the folder is still being listed the
      // row count is not one, and the empty string makes QTRY_COMPARE try again.
      return rows == 1 ? details->model()->index(0, 2, root).data().toString() : QString();
    };
    QTRY_COMPARE(folder_type(), QStringLiteral("Папка"));
    QCOMPARE(dialog.labelText(QFileDialog::Reject), QStringLiteral("Отмена"));
    QApplication::removeTranslator(&words);
  }
};

QTEST_MAIN(QtWordsTest)
#include "qt_words_test.moc"
