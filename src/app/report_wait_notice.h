// While another check holds the report, the run waits for it: the window
// says so in a small note over itself, with a wait cursor, until the run
// goes on. The run does not return to the event loop while it waits, so
// the note is painted once, before the wait begins.
#pragma once

#include <QString>
#include <memory>
#include <string>

class QLabel;
class QWidget;

namespace vers::app {

class ReportWaitNotice {
 public:
  explicit ReportWaitNotice(QWidget* window);
  ~ReportWaitNotice();
  ReportWaitNotice(const ReportWaitNotice&) = delete;
  ReportWaitNotice& operator=(const ReportWaitNotice&) = delete;

  // Shows the note naming the report, and the wait cursor.
  void show(const std::string& report_path);
  // Takes both away; nothing happens when they are not shown.
  void close();

  bool shown() const;
  QString text() const;

 private:
  QWidget* window_;
  std::unique_ptr<QLabel> note_;
};

}  // namespace vers::app
