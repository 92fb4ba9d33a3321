// Qt's own words (the file dialog, the buttons of its boxes) in the user's
// language, from Qt's base translation for the user's locale.
#pragma once

#include <QLocale>
#include <QTranslator>

namespace vers::app {

class QtWords : public QTranslator {
 public:
  // Loads Qt's base translation for `locale` from Qt's translations folder;
  // false when the machine has none for it (Qt's words stay English).
  bool load_for(const QLocale& locale);

  // Qt 6.4's file dialog asks for the types of its entries ("Folder",
  // "Drive") under a context its translations do not have yet; they keep
  // these words under the file dialog's own, so they are looked up there.
  QString translate(const char* context, const char* source, const char* disambiguation = nullptr,
                    int n = -1) const override;
};

}  // namespace vers::app
