#pragma once

#include <QStyledItemDelegate>

namespace qm {

struct LogbookEntry;

// Paints the flights list's rows: a month header (label left, count and hours right) or an
// entry card of three lines (date, sync-pending cloud, track icon, hours / route / tail,
// landings, IFR badge). No widget per row. A click on a card's map icon is reported as
// trackClicked and does not open the card.
class LogbookEntryCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 36;
    static constexpr int kCardHeight = 84;

    explicit LogbookEntryCardDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index) override;

    // Where a card's map icon is drawn inside the row's rectangle.
    static QRect trackIconRect(const QRect& row);
    static bool hasTrack(const LogbookEntry& entry);

Q_SIGNALS:
    void trackClicked(const QModelIndex& index);
};

} // namespace qm
