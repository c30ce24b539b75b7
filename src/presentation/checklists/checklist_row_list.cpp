#include "presentation/checklists/checklist_row_list.h"

#include <QDropEvent>

namespace qm {

ChecklistRowList::ChecklistRowList(QWidget* parent) : QListWidget(parent)
{
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSpacing(3);
    setFrameShape(QFrame::NoFrame);
}

void ChecklistRowList::dropEvent(QDropEvent* event)
{
    const int oldIndex = currentRow();
    const QPoint pos = event->position().toPoint();
    const QModelIndex target = indexAt(pos);
    int dropIndex = count();
    if (target.isValid()) {
        const QRect box = visualRect(target);
        dropIndex = pos.y() < box.center().y() ? target.row() : target.row() + 1;
    }
    // The screen rebuilds the rows itself; Qt must not move them too.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (oldIndex >= 0) {
        Q_EMIT rowDropped(oldIndex, dropIndex);
    }
}

} // namespace qm
