#pragma once

#include <QHash>
#include <QStyledItemDelegate>

namespace qm {

class FssItemListModel;
struct FssItem;

// Paints one briefing item as the item card does (category badge, review chip, place, NOTAM
// number, text, the "Full text" link and the full text when opened) and toggles the full text on
// a click of its link. Heights are cached per row and width.
class FssItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Items wrap to the width of the viewport they are shown in.
    FssItemDelegate(const FssItemListModel& model, QWidget* viewport, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index) override;

    // Where the card's parts go inside a row of the given rectangle.
    struct Layout {
        QRect card;
        int headerHeight = 0;
        QRect text;
        QRect link;
        QRect full;
    };
    Layout layout(const FssItem& item, bool showFull, const QRect& rect) const;

private:
    const FssItemListModel& m_model;
    QWidget* m_viewport;
    // Row, width and full-text state to height: wrapping a long NOTAM is the costly part.
    mutable QHash<quint64, int> m_heights;
    QFont m_body;
    QFont m_mono;
    QFont m_header;
    QFont m_small;
};

} // namespace qm
