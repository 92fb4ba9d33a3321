/*
 * Builds the main window and wires its buttons and the list's signals to handlers. Each handler
 * runs through run_handler, so a failure shows in a stop box instead of leaving the event loop.
 * The list commands do the list work on the control's list. The run verifies the items, reading
 * them through ListForRun and reporting through ShowRun, which marks each item and shows the
 * report wait note. Closing asks for confirmation unless the session is ending.
 */
#include "app/un_Main.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QScreen>
#include <QShowEvent>
#include <exception>

#include "app/button_picture.h"
#include "app/handed_over_files.h"
#include "app/outcome_mark.h"
#include "app/report_wait_notice.h"
#include "app/window_font.h"
#include "platform/error_text.h"

namespace vers::app {

namespace {

constexpr int kClientWidth = 662;
constexpr int kClientHeight = 187;
constexpr int kPictureSize = 24;

// The document list as the run reads it: the ticks and texts of the items.
class ListForRun : public verify::DocumentList {
 public:
  // Holds a reference, so the run reads the list as it stands at each call; an instance must not
  // outlive the list.
  explicit ListForRun(const doclist::CheckList& list) : list_(list) {}
  size_t count() const override { return static_cast<size_t>(list_.count()); }
  bool checked(size_t index) const override { return list_.ticked(static_cast<int>(index)); }
  std::string text(size_t index) const override { return list_.text(static_cast<int>(index)); }

 private:
  const doclist::CheckList& list_;
};

// What the window shows of a run as it goes: a note while the run waits for
// another check to finish the report, and each item verified marked with
// its outcome.
class ShowRun : public verify::RunObserver {
 public:
  ShowRun(QWidget* window, CheckListBox& box) : wait_notice_(window), box_(box) {}
  void waiting_for_report(const std::string& report_path) override { wait_notice_.show(report_path); }
  // Any note shown while waiting goes away once a document starts, so it does not stay over the
  // window during the work.
  void document_started(size_t, size_t, const std::string&) override { wait_notice_.close(); }
  void document_reported(const verify::DocumentOutcome& outcome) override {
    box_.set_mark(static_cast<int>(outcome.index), shown_outcome(outcome));
  }

 private:
  // Destroyed with the observer at the end of a run, which closes any note still shown and
  // restores the cursor.
  ReportWaitNotice wait_notice_;
  CheckListBox& box_;
};

}  // namespace

TfrmMain::TfrmMain(const Outside& outside)
    : QWidget(nullptr,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      own_dialog_(this),
      own_boxes_(this),
      boxes_(outside.boxes ? *outside.boxes : own_boxes_),
      shell_(outside.shell),
      places_(outside.places),
      run_(boxes_, outside.report_shell ? *outside.report_shell : shell_,
           outside.clock ? *outside.clock : own_clock_, platform::RegionalTime(), places_.report),
      OpenDialog1(outside.dialog ? *outside.dialog : own_dialog_),
      FormConnection(run_.connection()),
      qwData(run_.query()) {
  setObjectName("frmMain");
  setWindowTitle(QString::fromUtf8(kMainWindowCaption));
  setFont(window_font());
  // The fixed size, together with the fixed-size hint above, keeps the window from being resized;
  // the widgets below sit at absolute positions within it.
  setFixedSize(kClientWidth, kClientHeight);

  // Created in declaration order; the tab order below is the table's, not this.
  btnQuit = make_button(8, 128, 145, 33, "btnQuit");
  btnQuit->setText(QString::fromUtf8("Завершить работу"));
  btnVerificationData = make_button(8, 88, 145, 33, "btnVerificationData");
  btnVerificationData->setText(QString::fromUtf8("Проверка по ВЕРС"));
  btnChoiceFile = make_button(8, 48, 145, 33, "btnChoiceFile");
  btnChoiceFile->setText(QString::fromUtf8("Выбор файлов"));
  CheckListBox1 = new CheckListBox(this);
  CheckListBox1->setObjectName("CheckListBox1");
  CheckListBox1->setGeometry(160, 9, 447, 169);
  btnFillForm = make_button(8, 8, 145, 33, "btnFillForm");
  btnFillForm->setText(QString::fromUtf8("Заполнить форму"));
  btnCheckAll = make_button(616, 8, 38, 33, "btnCheckAll");
  btnCheckAll->setToolTip(QString::fromUtf8("Выбрать все"));
  btnUncheckAll = make_button(616, 41, 38, 36, "btnUncheckAll");
  btnUncheckAll->setToolTip(QString::fromUtf8("Отменить все"));
  btnInvertCheck = make_button(616, 77, 38, 33, "btnInvertCheck");
  btnInvertCheck->setToolTip(QString::fromUtf8("Инвертировать выбранное"));
  btnCleanList = make_button(616, 111, 38, 33, "btnCleanList");
  btnCleanList->setToolTip(QString::fromUtf8("Удалить выделенные файлы из списка"));
  btnHelp = make_button(616, 144, 38, 33, "btnHelp");
  btnHelp->setToolTip(QString::fromUtf8("Руководство пользователя"));

  // Each consecutive pair is linked, so ten widgets give nine setTabOrder calls, ending at
  // btnHelp.
  QWidget* tab_order[] = {btnFillForm,   btnChoiceFile,  btnVerificationData,
                          btnQuit,       CheckListBox1,  btnCheckAll,
                          btnUncheckAll, btnInvertCheck, btnCleanList,
                          btnHelp};
  for (size_t i = 1; i < std::size(tab_order); ++i)
    setTabOrder(tab_order[i - 1], tab_order[i]);

  // Made after the list box exists, since it works on the box's list and the box itself.
  // FormCreate below reaches it, so it must exist first.
  list_commands_ = std::make_unique<doclist::DocumentListCommands>(
      CheckListBox1->list(), *CheckListBox1, boxes_, OpenDialog1, shell_);

  wire(btnFillForm, &TfrmMain::btnFillFormClick);
  wire(btnChoiceFile, &TfrmMain::btnChoiceFileClick);
  wire(btnVerificationData, &TfrmMain::btnVerificationDataClick);
  wire(btnQuit, &TfrmMain::btnQuitClick);
  wire(btnCheckAll, &TfrmMain::btnCheckAllClick);
  wire(btnUncheckAll, &TfrmMain::btnUncheckAllClick);
  wire(btnInvertCheck, &TfrmMain::btnInvertCheckClick);
  wire(btnCleanList, &TfrmMain::btnCleanListClick);
  wire(btnHelp, &TfrmMain::btnHelpClick);
  connect(CheckListBox1, &CheckListBox::dblClick, this,
          [this] { run_handler([this] { CheckListBox1DblClick(); }); });
  connect(CheckListBox1, &CheckListBox::deleteKey, this,
          [this] { run_handler([this] { btnCleanListClick(); }); });
  // The slot runs the handler at once, so the captured reference to the paths is used while they
  // still exist.
  connect(CheckListBox1, &CheckListBox::filesDropped, this, [this](const QStringList& paths) {
    run_handler([this, &paths] { CheckListBox1DragDrop(paths); });
  });

  // Run through run_handler, so a failure during the list's start-up shows a box instead of
  // escaping the constructor.
  run_handler([this] { FormCreate(); });
  place_on_desktop();
}

TfrmMain::~TfrmMain() = default;

QPushButton* TfrmMain::make_button(int left, int top, int width, int height,
                                   const char* picture) {
  auto* button = new QPushButton(this);
  button->setObjectName(picture);
  button->setGeometry(left, top, width, height);
  // The object name doubles as the key for the button's picture.
  button->setIcon(button_picture(picture));
  button->setIconSize(QSize(kPictureSize, kPictureSize));
  // Enter presses the button that has the focus, as Space does.
  button->setAutoDefault(true);
  return button;
}

void TfrmMain::wire(QPushButton* button, void (TfrmMain::*handler)()) {
  connect(button, &QPushButton::clicked, this,
          [this, handler] { run_handler([this, handler] { (this->*handler)(); }); });
}

// Only std::exception and types derived from it are caught and shown in a stop box with their
// error text; the window stays as it is, and other throws pass through.
void TfrmMain::run_handler(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& failure) {
    boxes_.notice(platform::error_box_text(failure.what()), kApplicationTitle,
                  platform::BoxIcon::Stop);
  }
}

// Centred on the area that spans all screens, the frame included once the
// window system has told its size.
void TfrmMain::place_on_desktop() {
  // With no primary screen the window stays where it is. For example, one 1920×1080 screen and an
  // outer size of 670×215 move the window to (625, 432).
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect desktop = screen->virtualGeometry();
  const QSize outer = frameGeometry().size();
  placed_outer_size_ = outer;
  move(desktop.left() + (desktop.width() - outer.width()) / 2,
       desktop.top() + (desktop.height() - outer.height()) / 2);
}

void TfrmMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only shows made by code re-centre the window. Spontaneous ones, which the window system sends,
  // leave it where it is.
  if (!event->spontaneous()) place_on_desktop();
}

// The window manager adds its frame after the window is shown: centre the
// window again, frame included, once its outer size is known.
void TfrmMain::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // After re-centring, the remembered size matches, so the next move event does not centre again;
  // a move with an unchanged frame keeps its place.
  if (isVisible() && frameGeometry().size() != placed_outer_size_) place_on_desktop();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  // Set by end_without_asking: the window then closes without the question.
  if (ending_) {
    event->accept();
    return;
  }
  // The window stays open unless the handler ends with an action other than
  // caNone; a failure inside it leaves the window open too.
  CloseAction action = CloseAction::caNone;
  run_handler([&] {
    CloseAction proposed = CloseAction::caFree;
    FormClose(proposed);
    action = proposed;
  });
  if (action == CloseAction::caNone)
    event->ignore();
  else
    event->accept();
}

void TfrmMain::end_without_asking() {
  ending_ = true;
  // Leaves the event loop with 0 at once; ending_ lets any close that follows through without the
  // question.
  QCoreApplication::exit(0);
}

// --- the handlers of this window -------------------------------------------

void TfrmMain::FormCreate() { list_commands_->FormCreate(); }

void TfrmMain::FormClose(CloseAction& action) {
  if (boxes_.confirm("Вы действительно хотите выйти из программы?", "Сообщение")) {
    if (FormConnection.connected()) FormConnection.disconnect();
    action = CloseAction::caFree;
  } else {
    action = CloseAction::caNone;
  }
}

// Closing goes through closeEvent, and so through the question in FormClose.
void TfrmMain::btnQuitClick() { close(); }

void TfrmMain::btnFillFormClick() {
  const auto chosen = OpenDialog1.execute();
  // Cancelling gives no value. With several files chosen, only the first is opened by the desktop.
  if (!chosen || chosen->empty()) return;
  shell_.open(chosen->front(), platform::ShowMode::Normal);
}

void TfrmMain::btnHelpClick() { shell_.open(places_.manual, platform::ShowMode::Restore); }

// --- the document list and the run -----------------------------------------

void TfrmMain::btnChoiceFileClick() { list_commands_->btnChoiceFileClick(); }
void TfrmMain::btnCheckAllClick() { list_commands_->btnCheckAllClick(); }
void TfrmMain::btnUncheckAllClick() { list_commands_->btnUncheckAllClick(); }
void TfrmMain::btnInvertCheckClick() { list_commands_->btnInvertCheckClick(); }
void TfrmMain::btnCleanListClick() { list_commands_->btnCleanListClick(); }
void TfrmMain::CheckListBox1DblClick() { list_commands_->CheckListBox1DblClick(); }

void TfrmMain::CheckListBox1DragDrop(const QStringList& paths) {
  list_commands_->append_handed_over(workbooks_among(paths));
}

// Taken as a drop on the list is.
void TfrmMain::open_at_start(const QStringList& paths) {
  // Wrapped in run_handler because main calls it outside any slot, before the event loop starts.
  run_handler([this, &paths] { CheckListBox1DragDrop(paths); });
}

void TfrmMain::btnVerificationDataClick() {
  // The previous run's marks are cleared first, so an item not verified this time shows none.
  CheckListBox1->clear_marks();
  ShowRun shown(this, *CheckListBox1);
  // ListForRun is a temporary that lives through the call and reads the list live; the run calls
  // back into shown as it goes.
  run_.VerifyDocuments(ListForRun(CheckListBox1->list()), &shown);
}

}  // namespace vers::app
