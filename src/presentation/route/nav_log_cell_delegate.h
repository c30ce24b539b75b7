#pragma once

#include "core/utils/lru_cache.h"

#include <QFont>
#include <QPointer>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <memory>

namespace qm {

// Paints the navigation log's cells as the standard delegate does (the style's cell panel, then the
// text placed and cut as the style places it, drawn by the same text layout) but keeps the laid-out
// texts, keyed by what their layout depends on: the text, the face, the cell's size, alignment,
// elision, direction and style. A repaint after an edit shapes only the texts not seen lately (a
// row that moved up after a removal finds its texts kept). A cell with a check box, an icon, a
// selection, focus or an editor takes the standard path.
class NavLogCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit NavLogCellDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // What a cell's laid-out text depends on.
    struct TextKey {
        QString text;
        QFont font;
        QSize size;
        int alignment = 0;
        int elideMode = 0;
        int direction = 0;
        bool wrap = false;
        const QStyle* style = nullptr;
        bool operator==(const TextKey&) const = default;
    };

protected:
    // A new style or style sheet on the view may place text anew: the kept texts are dropped.
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    // A cell's text as the style draws it: its layout and where it starts from the cell's corner.
    struct CellText {
        std::unique_ptr<QTextLayout> layout;
        QPointF position;
        // The glyphs' ink reaches past the cell: the style clips them to it.
        bool clip = false;
    };

    static CellText layOut(const QStyleOptionViewItem& option, const QStyle* style);

    // Room for every cell of several long logs at once: an edit's repaint finds the texts of the
    // rows it showed before.
    static constexpr qsizetype kKeptTexts = 4096;
    mutable LruCache<TextKey, CellText> m_texts{kKeptTexts};
    mutable QPointer<const QWidget> m_view;
};

size_t qHash(const NavLogCellDelegate::TextKey& key, size_t seed = 0) noexcept;

} // namespace qm
