#pragma once

#include <QStyledItemDelegate>

namespace qm {

// Paints a "My Waypoints" row as a card: flag, name, position with 4 decimals, the note in at
// most two lines cut with an ellipsis, then share and delete buttons. A click on a button is
// reported as shareClicked / deleteClicked; elsewhere on the card as tileClicked. Tooltips name
// what each part does.
class UserWaypointTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kPlainHeight = 72;
    static constexpr int kNotedHeight = 108;

    explicit UserWaypointTileDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index) override;

    // Where the card, its share and its delete buttons sit inside a row's rectangle.
    static QRect cardRect(const QRect& row);
    static QRect shareRect(const QRect& row);
    static QRect deleteRect(const QRect& row);

Q_SIGNALS:
    void tileClicked(const QModelIndex& index);
    void shareClicked(const QModelIndex& index);
    void deleteClicked(const QModelIndex& index);
};

} // namespace qm
