#include "app/handed_over_files.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMimeData>
#include <QUrl>
#include <algorithm>

namespace vers::app {

namespace {

const QStringList kWorkbookSuffixes{"xls", "xlt", "ods", "xlsx", "xlsm"};

QString absolute(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// The workbooks directly inside a folder, by name as a file manager orders
// them: letters before case, numbers by value ("форма 2" before "форма 10").
QStringList workbooks_in(const QString& folder) {
  QStringList found;
  const QDir dir(folder);
  for (const QFileInfo& entry : dir.entryInfoList(QDir::Files))
    if (is_workbook_name(entry.fileName())) found << entry.fileName();
  // The C locale knows no collation: Qt then compares code points, and
  // numbers would not sort by value. The common order of Unicode stands in.
  QLocale locale;
  if (locale.language() == QLocale::C) locale = QLocale(QLocale::English);
  QCollator by_name(locale);
  by_name.setNumericMode(true);
  by_name.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(found.begin(), found.end(),
                   [&](const QString& a, const QString& b) { return by_name.compare(a, b) < 0; });
  for (QString& name : found) name = absolute(dir.filePath(name));
  return found;
}

}  // namespace

bool is_workbook_name(const QString& path) {
  return kWorkbookSuffixes.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive);
}

std::vector<std::string> workbooks_among(const QStringList& paths) {
  std::vector<std::string> workbooks;
  for (const QString& path : paths) {
    if (path.isEmpty()) continue;
    if (QFileInfo(path).isDir()) {
      for (const QString& inside : workbooks_in(path)) workbooks.push_back(inside.toStdString());
    } else if (is_workbook_name(path)) {
      workbooks.push_back(absolute(path).toStdString());
    }
  }
  return workbooks;
}

QStringList dropped_paths(const QMimeData& data) {
  QStringList paths;
  if (!data.hasUrls()) return paths;
  for (const QUrl& url : data.urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  return paths;
}

}  // namespace vers::app
