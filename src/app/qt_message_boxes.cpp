#include "app/qt_message_boxes.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>

namespace vers::app {

namespace {

QMessageBox::Icon qt_icon(platform::BoxIcon icon) {
  switch (icon) {
    case platform::BoxIcon::Question: return QMessageBox::Question;
    case platform::BoxIcon::Information: return QMessageBox::Information;
    case platform::BoxIcon::Warning: return QMessageBox::Warning;
    case platform::BoxIcon::Stop: return QMessageBox::Critical;
    case platform::BoxIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

// A box answered only by one of its buttons: Escape and the close box do
// nothing, where Qt's box would take them for No.
class ButtonsOnlyBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
      event->accept();
      return;
    }
    QMessageBox::keyPressEvent(event);
  }
  void closeEvent(QCloseEvent* event) override {
    if (!clickedButton()) {
      event->ignore();
      return;
    }
    QMessageBox::closeEvent(event);
  }
};

// The buttons' captions, named by the texts of the questions ("Для замены
// нажмите кнопку Нет"), so they are the same whatever translations of Qt
// the machine has.
void caption_buttons(QMessageBox& box) {
  const std::pair<QMessageBox::StandardButton, const char*> captions[] = {
      {QMessageBox::Yes, "Да"}, {QMessageBox::No, "Нет"}, {QMessageBox::Ok, "ОК"}};
  for (const auto& [which, caption] : captions)
    if (QAbstractButton* button = box.button(which)) button->setText(QString::fromUtf8(caption));
}

// Texts are shown as they stand: a path with "<" in it is not markup.
void set_up(QMessageBox& box, QMessageBox::StandardButton default_button) {
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(default_button);
  caption_buttons(box);
}

}  // namespace

QString box_text(const std::string& text) {
  QString shown = QString::fromStdString(text);
  shown.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  return shown;
}

void QtMessageBoxes::information(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, kApplicationTitle, box_text(text), QMessageBox::Ok);
  set_up(box, QMessageBox::Ok);
  box.exec();
}

bool QtMessageBoxes::confirm(const std::string& text, const std::string& caption) {
  ButtonsOnlyBox box(QMessageBox::Question, QString::fromStdString(caption), box_text(text),
                     QMessageBox::Yes | QMessageBox::No, parent_);
  set_up(box, QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes;
}

void QtMessageBoxes::notice(const std::string& text, const std::string& caption,
                            platform::BoxIcon icon) {
  QMessageBox box(qt_icon(icon), QString::fromStdString(caption), box_text(text), QMessageBox::Ok,
                  parent_);
  set_up(box, QMessageBox::Ok);
  box.exec();
}

}  // namespace vers::app
