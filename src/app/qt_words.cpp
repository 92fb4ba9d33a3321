/*
 * Loads Qt's base translation. When a lookup under the file icon provider's context finds nothing,
 * it retries under the file dialog's context.
 */
#include "app/qt_words.h"

#include <QLibraryInfo>

namespace vers::app {

bool QtWords::load_for(const QLocale& locale) {
  return load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
              QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

QString QtWords::translate(const char* context, const char* source, const char* disambiguation,
                           int n) const {
  QString found = QTranslator::translate(context, source, disambiguation, n);
  // An empty result means the word was not found, so the fallback lookup runs only then.
  if (found.isEmpty() && qstrcmp(context, "QAbstractFileIconProvider") == 0)
    found = QTranslator::translate("QFileDialog", source, disambiguation, n);
  return found;
}

}  // namespace vers::app
