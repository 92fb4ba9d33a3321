// The document list control: one line per item of the document list, a
// two-state tick box in front of the path. The control owns the list and
// is a view of it: it shows the items, ticks, selection and caret of the
// list, and writes the user's clicks, space bar, selection and caret moves
// back into it. The horizontal scroll range follows the list's extent,
// which the commands set, and not the control's own measuring. After a run
// an item may carry a mark of its outcome with a tooltip; the marks are the
// control's alone and go when the items change. Files and folders dropped
// on the control, and the Delete key, are passed on to the window.
#pragma once

#include <QListView>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/outcome_mark.h"
#include "doclist/check_list.h"
#include "doclist/text_width.h"

namespace vers::app {

class CheckListBox : public QListView, public doclist::TextWidth {
  Q_OBJECT

 public:
  // One line, unless the list's font needs more to show its text whole.
  static constexpr int kItemHeight = 13;

  explicit CheckListBox(QWidget* parent = nullptr,
                        int capacity = doclist::CheckList::kMaxItems);
  ~CheckListBox() override;

  doclist::CheckList& list() { return list_; }
  const doclist::CheckList& list() const { return list_; }

  // The width of a text as this control draws it, in its own font.
  int text_width(const std::string& text) const override;
  int item_height() const;

  // Shows the outcome of the last run for an item. While any item has a
  // mark, every line leaves room for one, so that the texts stay aligned.
  void set_mark(int row, const ShownOutcome& outcome);
  void clear_marks();
  std::optional<OutcomeMark> mark(int row) const;
  QString mark_tooltip(int row) const;

 signals:
  // A double-click with the left button anywhere in the list, on an item
  // or below the last one.
  void dblClick();
  // Local files or folders dropped on the list, as the drop names them.
  void filesDropped(const QStringList& paths);
  // The Delete key pressed in the list.
  void deleteKey();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void updateGeometries() override;
  void changeEvent(QEvent* event) override;

 private:
  class ItemModel;

  // The list changed by code: bring the view's own state into line.
  void show_selection(int row);
  void show_current();
  void show_extent();
  void show_selection_mode();
  // The width of every line: the extent, and the room of a mark while any
  // item has one.
  int line_width() const;
  int mark_room() const;

  doclist::CheckList list_;
  std::map<int, ShownOutcome> marks_;
  std::unique_ptr<ItemModel> model_;
};

}  // namespace vers::app
