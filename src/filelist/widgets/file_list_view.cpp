#include "filelist/widgets/file_list_view.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QUrl>

#include "base/twips.h"
#include "filelist/drag_reorder.h"
#include "filelist/drop_paths.h"
#include "filelist/list_removal.h"
#include "platform/runtime_error.h"

namespace qn {

namespace {
// Local files carried by a drag, in the drag source's order.
QStringList LocalFiles(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths.append(url.toLocalFile());
    return paths;
}

// Answers nothing and shows nothing; stands in until the window hands its prompts over.
class SilentPrompts : public Prompts {
  public:
    Answer messageBox(const MessageBoxRequest& request) override {
        return request.buttons == Buttons::Ok ? Answer::Ok : Answer::No;
    }
    QStringList openFiles(const OpenFilesRequest&) override { return {}; }
    QString pickFolder(const QString&, const QString&) override { return {}; }
    QString inputBox(const QString&, const QString&, const QString&) override { return {}; }
};
}  // namespace

FileListView::FileListView(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    // The list never starts an outgoing drag of its items; drops from outside are handled here.
    setDragEnabled(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    // Moves without a button held reach the pointer convention too.
    viewport()->setMouseTracking(true);
    // The column may be widened past the list's edge; the list then scrolls sideways.
    header()->setStretchLastSection(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFont(QFont(QStringLiteral("Arial"), 9, QFont::Bold));
    setToolTip(QString::fromUtf8(kFileListToolTip));
}

void FileListView::setBusyTest(std::function<bool()> isBusy) {
    isBusy_ = std::move(isBusy);
}

void FileListView::setProgramFolder(QString folder) {
    programFolder_ = std::move(folder);
}

void FileListView::setPrompts(Prompts* prompts) {
    prompts_ = prompts;
}

void FileListView::AddColumnHeader() {
    setColumnCount(1);
    setHeaderLabel(QString::fromUtf8(kFileListHeader));
}

void FileListView::SetColumnWidth() {
    setColumnWidth(0, TwipsToPixels(kFileListColumnTwips));
}

// ---- the list's operations ----

QTreeWidgetItem* FileListView::item(int index) const {
    if (index < 1 || index > topLevelItemCount()) throw err::invalidCall();
    return topLevelItem(index - 1);
}

int FileListView::Count() const {
    return topLevelItemCount();
}

QString FileListView::ItemText(int index) const {
    return item(index)->text(0);
}

void FileListView::SetItemText(int index, const QString& text) {
    item(index)->setText(0, text);
}

void FileListView::Add(const QString& text) {
    auto* added = new QTreeWidgetItem(QStringList{text});
    added->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    addTopLevelItem(added);
}

void FileListView::Remove(int index) {
    item(index);  // range check
    delete takeTopLevelItem(index - 1);
}

void FileListView::Clear() {
    clear();
}

int FileListView::SelectedIndex() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? 0 : indexOfTopLevelItem(selected.first()) + 1;
}

void FileListView::SelectItem(int index) {
    setCurrentItem(item(index), 0, QItemSelectionModel::ClearAndSelect);
}

void FileListView::EnsureVisible(int index) {
    scrollToItem(item(index));
}

int FileListView::DraggedItem() const {
    return draggedItem_.isValid() ? draggedItem_.row() + 1 : 0;
}

// ---- user interaction ----

bool FileListView::busy() const {
    return isBusy_ && isBusy_();
}

void FileListView::removeSelected() {
    RemoveSelectedItem(*this, busy());
}

int FileListView::hitTest(const QPoint& position) const {
    QTreeWidgetItem* hit = itemAt(position);
    return hit ? indexOfTopLevelItem(hit) + 1 : 0;
}

bool FileListView::event(QEvent* event) {
    // Drags over the header (or a scroll bar) come up to the list itself, where a scroll area
    // turns them away; the list's own viewport gets them directly.
    switch (event->type()) {
        case QEvent::DragEnter:
            dragEnterEvent(static_cast<QDragEnterEvent*>(event));
            return true;
        case QEvent::DragMove:
            dragMoveEvent(static_cast<QDragMoveEvent*>(event));
            return true;
        case QEvent::Drop:
            dropEvent(static_cast<QDropEvent*>(event));
            return true;
        default:
            return QTreeWidget::event(event);
    }
}

void FileListView::keyPressEvent(QKeyEvent* event) {
    // The Delete key whatever the modifiers; every other key keeps the items as they are.
    if (event->key() == Qt::Key_Delete) {
        removeSelected();
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void FileListView::itemClicked() {
    // Without the picture the pointer stays as it is.
    const QPixmap picture(programFolder_ + QStringLiteral("/drag.ico"));
    if (!picture.isNull()) viewport()->setCursor(QCursor(picture));
    setDragEnabled(false);
    const int selected = SelectedIndex();
    draggedItem_ =
        selected ? QPersistentModelIndex(model()->index(selected - 1, 0)) : QPersistentModelIndex();
}

void FileListView::mousePressEvent(QMouseEvent* event) {
    isDragging_ = true;
    QTreeWidget::mousePressEvent(event);  // selects the item under the pointer
    if (itemAt(event->position().toPoint())) itemClicked();
}

void FileListView::mouseMoveEvent(QMouseEvent* event) {
    Q_EMIT pointerMovedOverList();
    if (!isDragging_) {
        if (event->buttons() == Qt::NoButton) QTreeWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint position = event->position().toPoint();
    const int under = hitTest(position);
    // Scrolling follows the pointer near the list's own top and bottom edges, one row deep.
    const int band = qMax(1, under ? visualItemRect(item(under)).height() : 0);
    const PointerBand where = position.y() < band ? PointerBand::NearTop
                              : position.y() >= viewport()->height() - band
                                  ? PointerBand::NearBottom
                                  : PointerBand::Middle;
    const int dragged = DraggedItem();
    const int moved = ExchangeUnderPointer(*this, dragged, under, where);
    if (moved != dragged) draggedItem_ = QPersistentModelIndex(model()->index(moved - 1, 0));
}

void FileListView::mouseReleaseEvent(QMouseEvent* event) {
    isDragging_ = false;
    viewport()->setCursor(Qt::ArrowCursor);
    QTreeWidget::mouseReleaseEvent(event);
}

void FileListView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeWidget::mouseDoubleClickEvent(event);  // a double-click on an item selects it first
    removeSelected();
}

void FileListView::dragEnterEvent(QDragEnterEvent* event) {
    if (LocalFiles(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void FileListView::dragMoveEvent(QDragMoveEvent* event) {
    if (LocalFiles(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void FileListView::dropEvent(QDropEvent* event) {
    const QStringList paths = LocalFiles(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    SilentPrompts silent;
    DropPaths(*this, paths, prompts_ ? *prompts_ : silent);
}

}  // namespace qn
