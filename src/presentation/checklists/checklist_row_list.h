#pragma once

#include <QListWidget>

namespace qm {

// The editor's rows, reordered by dragging: a drop reports the row's old index and the drop
// index (counted before the row is taken out) and leaves the move to the screen, which knows
// that a header takes its section along.
class ChecklistRowList : public QListWidget {
    Q_OBJECT
public:
    explicit ChecklistRowList(QWidget* parent = nullptr);

Q_SIGNALS:
    void rowDropped(int oldIndex, int dropIndex);

protected:
    void dropEvent(QDropEvent* event) override;
};

} // namespace qm
