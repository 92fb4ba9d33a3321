/*
 * Shows a frameless tool note centred over the window, with the wait cursor, and takes both away
 * again. The label exists only while the note is up, so whether it exists tells whether the cursor
 * is overridden.
 */
#include "app/report_wait_notice.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QLabel>
#include <QWidget>

namespace vers::app {

ReportWaitNotice::ReportWaitNotice(QWidget* window) : window_(window) {}

ReportWaitNotice::~ReportWaitNotice() { close(); }

void ReportWaitNotice::show(const std::string& report_path) {
  // The note and the override cursor are created once per wait. A repeated show only updates the
  // text, so the cursor is pushed once and restored once.
  if (!note_) {
    note_ = std::make_unique<QLabel>(window_, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    note_->setObjectName(QStringLiteral("reportWaitNotice"));
    note_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    note_->setMargin(12);
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }
  note_->setText(QStringLiteral("Отчёт пишет другая проверка, ожидание её окончания:\n") +
                 QString::fromStdString(report_path));
  note_->adjustSize();
  if (window_) note_->move(window_->geometry().center() - note_->rect().center());
  note_->show();
  // Painted now: no user input is taken, so no command can start meanwhile.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ReportWaitNotice::close() {
  if (!note_) return;
  note_.reset();
  QApplication::restoreOverrideCursor();
}

bool ReportWaitNotice::shown() const { return note_ && note_->isVisible(); }

QString ReportWaitNotice::text() const { return note_ ? note_->text() : QString(); }

}  // namespace vers::app
