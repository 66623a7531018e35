#pragma once
// The file list as the main window shows it: one column of full paths. Items are removed with
// the Delete key or a double-click (not while the window is busy), reordered by dragging them
// with the mouse, and files and folders dragged from a file manager are dropped onto it, its
// column header included.

#include <QPersistentModelIndex>
#include <QTreeWidget>
#include <functional>

#include "filelist/file_list.h"
#include "platform/prompts.h"

namespace qn {

inline constexpr const char* kFileListHeader = " Word Documents";
inline constexpr int kFileListColumnTwips = 7000;
inline constexpr const char* kFileListToolTip =
    "Drag and drop files here. Double-click item to remove it. Move | line to right and out of "
    "window to reveal full names.";

class FileListView : public QTreeWidget, public FileList {
    Q_OBJECT

  public:
    explicit FileListView(QWidget* parent = nullptr);

    // True while the window is busy (its pointer is the hourglass); removals wait for it.
    void setBusyTest(std::function<bool()> isBusy);
    // Where "drag.ico", the pointer shown while an item is dragged, is found.
    void setProgramFolder(QString folder);
    // Shows the error box of a folder scan started by a drop.
    void setPrompts(Prompts* prompts);

    // List set-up at start-up: the one column header, then its width.
    void AddColumnHeader();
    void SetColumnWidth();

    int Count() const override;
    QString ItemText(int index) const override;
    void SetItemText(int index, const QString& text) override;
    void Add(const QString& text) override;
    void Remove(int index) override;
    void Clear() override;
    int SelectedIndex() const override;
    void SelectItem(int index) override;
    void EnsureVisible(int index) override;

    // Drag-to-reorder state.
    bool IsDragging() const { return isDragging_; }
    // The index of the item being moved, 0 for none (also once that item has been removed).
    int DraggedItem() const;

  Q_SIGNALS:
    // The pointer moved over the list, with or without a button held.
    void pointerMovedOverList();

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    bool busy() const;
    void itemClicked();
    void removeSelected();
    int hitTest(const QPoint& position) const;
    QTreeWidgetItem* item(int index) const;

    std::function<bool()> isBusy_;
    QString programFolder_;
    Prompts* prompts_ = nullptr;

    bool isDragging_ = false;
    QPersistentModelIndex draggedItem_;
};

}  // namespace qn
