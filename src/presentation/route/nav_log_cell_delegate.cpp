/*
 * Paints table cells from cached text layouts, so that repainting an unchanged cell shapes no
 * text. paint() draws the cell's panel through the style, looks the text up by all that affects
 * its layout, and has layOut() build the entry on a miss. Cells with a check box, icon, selection,
 * focus or open editor are left entirely to the style. The cache serves one view at a time and is
 * emptied when the view or its style changes.
 */
#include "presentation/route/nav_log_cell_delegate.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

namespace qm {

NavLogCellDelegate::NavLogCellDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void NavLogCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // Changing the view empties the cache, so one delegate shared by two views would lay its texts
    // out anew each time the painting switches between them.
    if (widget && widget != m_view) {
        // Watched for a change of style; the paint is const, the watching is not the view's state.
        auto* self = const_cast<NavLogCellDelegate*>(this);
        if (m_view) {
            const_cast<QWidget*>(m_view.data())->removeEventFilter(self);
        }
        m_texts.clear();
        m_view = widget;
        const_cast<QWidget*>(widget)->installEventFilter(self);
    }
    // The short path below draws just a panel and plain text, so it cannot show indicators,
    // highlighted text or a focus frame.
    const bool standard = (opt.features & (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration)) ||
        (opt.state & (QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_Editing));
    if (standard) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }
    // Drawn before the check for empty text, because an empty cell still needs its background.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    if (opt.text.isEmpty()) {
        return;
    }
    // The key holds the cell's size but not its position, so a scrolled cell finds its entry
    // again. Colours are absent because the pen is set at each paint.
    TextKey key{opt.text,
                opt.font,
                opt.rect.size(),
                static_cast<int>(opt.displayAlignment),
                static_cast<int>(opt.textElideMode),
                static_cast<int>(opt.direction),
                (opt.features & QStyleOptionViewItem::WrapText) != 0,
                style};
    const CellText* cell = m_texts.get(key);
    if (!cell) {
        m_texts.put(key, layOut(opt, style));
        // put() takes the new entry over, so the pointer to draw from is fetched from the cache
        // afterwards.
        cell = m_texts.get(key);
    }
    QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(opt.state & QStyle::State_Active)) {
        group = QPalette::Inactive;
    }
    if (cell->clip) {
        painter->save();
        painter->setClipRect(opt.rect);
    }
    // The pen is put back by hand, since without clipping there is no save() to restore it.
    const QPen pen = painter->pen();
    painter->setPen(opt.palette.color(group, QPalette::Text));
    cell->layout->draw(painter, opt.rect.topLeft() + cell->position);
    painter->setPen(pen);
    if (cell->clip) {
        painter->restore();
    }
}

bool NavLogCellDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (object == m_view) {
        if (event->type() == QEvent::StyleChange) {
            m_texts.clear();
        }
        // The view must still receive its events, hence false. They must not reach the base class
        // either, whose filter is made for editors and would treat keys and focus changes as
        // editing.
        return false;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

NavLogCellDelegate::CellText NavLogCellDelegate::layOut(const QStyleOptionViewItem& option, const QStyle* style)
{
    CellText cell;
    const bool wrap = (option.features & QStyleOptionViewItem::WrapText) != 0;

    // Relative to the cell: the style's text box, less the margin it keeps inside it.
    QStyleOptionViewItem local = option;
    local.rect.moveTo(0, 0);
    const QWidget* widget = option.widget;
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect box = style->subElementRect(QStyle::SE_ItemViewItemText, &local, widget).adjusted(margin, 0, -margin, 0);

    QTextOption textOption;
    textOption.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::ManualWrap);
    textOption.setTextDirection(option.direction);
    textOption.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));
    // Breaks the text into lines stacked from y = 0. A maxHeight of zero or less sets no limit.
    // Otherwise lastVisibleLine gets the index of the last line that fits if text remains after
    // it, and -1 if none does.
    const auto layOutLines = [&box](QTextLayout& layout, int maxHeight, int* lastVisibleLine) {
        if (lastVisibleLine) {
            *lastVisibleLine = -1;
        }
        qreal height = 0;
        layout.beginLayout();
        for (int i = 0;; ++i) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) {
                break;
            }
            line.setLineWidth(box.width());
            line.setPosition(QPointF(0, height));
            // With a limit of 40 and lines of 16, the second line brings the height to 32; another
            // would make 48, so index 1 is the last visible one. The extra createLine() only finds
            // out whether text is left.
            height += line.height();
            // The next line is taken to be as tall as this one.
            if (maxHeight > 0 && lastVisibleLine && height + line.height() > maxHeight) {
                *lastVisibleLine = layout.createLine().isValid() ? i : -1;
                break;
            }
        }
        layout.endLayout();
    };

    // The text the style draws: the lines inside the box, a line wider than the box (or the last
    // one with less than half the next below it) cut to the box with the cell's elision.
    QTextLayout measured(option.text, option.font);
    measured.setTextOption(textOption);
    const bool centred = option.displayAlignment.testFlag(Qt::AlignVCenter);
    int lastVisibleLine = -1;
    // Only vertically centred text is limited here; for other alignments the loop below finds the
    // last line by itself.
    layOutLines(measured, centred ? box.height() : -1, &lastVisibleLine);
    const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, option.displayAlignment, measured.boundingRect().size().toSize(), box);
    // The lines align themselves horizontally within the box width, so x is the box's edge and
    // only y comes from the placed block. That y lies above the box when centred text is taller
    // than it.
    cell.position = QPointF(box.x(), placed.top());
    QString shown;
    qreal height = 0;
    const int lineCount = measured.lineCount();
    for (int i = 0; i < lineCount; ++i) {
        const QTextLine line = measured.lineAt(i);
        height += line.height();
        // Skips lines ending above the box and moves the start down to match: with the box at 0,
        // the block at -20 and lines of 16, the first ends at -4, is dropped, and the text starts
        // at -4.
        if (height + placed.top() <= box.top()) {
            cell.position.ry() += line.height();
            continue;
        }
        const bool tooWide = line.naturalTextWidth() > box.width();
        bool lastVisible = lastVisibleLine == i;
        if (!tooWide && i + 1 < lineCount) {
            // With the box at 0 and lines of 16, the second line ends at 32 and half the next
            // reaches 40: a box 40 high goes on to the third line, one 39 high ends here with an
            // ellipsis.
            const int nextHeight = static_cast<int>(height + measured.lineAt(i + 1).height() / 2);
            if (nextHeight + placed.top() > box.height() + box.top()) {
                lastVisible = true;
            }
        }
        QString text = measured.text().mid(line.textStart(), line.textLength());
        if (tooWide || lastVisible) {
            if (lastVisible) {
                // The separator goes first, or the ellipsis would land on a line of its own.
                if (text.endsWith(QChar::LineSeparator)) {
                    text.chop(1);
                }
                text += QChar(0x2026);
            }
            shown += QFontMetrics(option.font).elidedText(text, option.textElideMode, box.width());
            // The shortened line leaves room at its end; the separator keeps the following text
            // from being drawn up into it when shown is laid out again.
            if (i < lineCount - 1 && !shown.endsWith(QChar::LineSeparator)) {
                shown += QChar::LineSeparator;
            }
        } else {
            shown += text;
        }
        if (height + placed.top() >= box.bottom() || (lastVisibleLine >= 0 && lastVisibleLine == i)) {
            break;
        }
    }

    // Held by pointer because a QTextLayout cannot be copied.
    cell.layout = std::make_unique<QTextLayout>(shown, option.font);
    cell.layout->setTextOption(textOption);
    // Kept shaped: drawing it again lays nothing out.
    cell.layout->setCacheEnabled(true);
    layOutLines(*cell.layout, -1, nullptr);

    // Glyphs can reach beyond their line, as slanted ones do, so the ink itself is measured. It is
    // moved to its place in the cell and compared with the cell's size; paint() then pays for a
    // clip only where something sticks out.
    QRectF ink;
    for (const QGlyphRun& run : cell.layout->glyphRuns()) {
        ink |= run.boundingRect();
    }
    cell.clip = !QRectF(QPointF(0, 0), QSizeF(option.rect.size())).contains(ink.translated(cell.position));
    return cell;
}

// The style enters by its address alone, so a change inside the same style object leaves the hash
// as it was; eventFilter() covers that case by clearing the cache.
size_t qHash(const NavLogCellDelegate::TextKey& key, size_t seed) noexcept
{
    return qHashMulti(seed, key.text, key.font, key.size.width(), key.size.height(), key.alignment, key.elideMode, key.direction, key.wrap,
                      reinterpret_cast<quintptr>(key.style));
}

} // namespace qm
