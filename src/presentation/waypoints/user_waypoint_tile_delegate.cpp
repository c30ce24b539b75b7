/*
 * Draws list rows as cards by hand and turns mouse events on them into signals. The buttons are
 * not widgets: cardRect(), deleteRect() and shareRect() work out their places from the row's
 * rectangle, and painting, clicks and tooltips share these functions, so what is drawn and what
 * reacts stay aligned. Texts come from the model through its roles. Whether the note role is valid
 * decides both the row's height and whether note lines are drawn.
 */
#include "presentation/waypoints/user_waypoint_tile_delegate.h"

#include "presentation/common/app_theme.h"
#include "presentation/common/material_icons.h"
#include "presentation/waypoints/user_waypoint_list_model.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolTip>

namespace qm {
namespace {

constexpr int kWaypointCardMarginX = 12;
constexpr int kWaypointCardMarginY = 4;
constexpr int kWaypointButtonSize = 36;

QFont waypointTileFont(int pixelSize, bool bold)
{
    QFont font = AppTheme::font(AppTheme::TextStyle::bodyMedium);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// Lays the note out in at most two lines of the given width, the second cut with an ellipsis.
QStringList twoNoteLines(const QString& note, const QFont& font, int width)
{
    QString flat = note;
    flat.replace(u'\n', u' ');
    QTextLayout layout(flat, font);
    layout.beginLayout();
    QStringList lines;
    int consumed = 0;
    while (lines.size() < 2) {
        // The second createLine() serves to tell whether text is left: after a note that fits in
        // one line it is invalid, and the loop ends with that single line.
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        // Must come before textStart() and textLength() are read, as the width decides how many
        // characters the line takes.
        line.setLineWidth(width);
        if (lines.size() == 1) {
            // Elides all the remaining text, not just the part that would fit in line two;
            // otherwise a longer note would be cut without an ellipsis.
            lines << QFontMetrics(font).elidedText(flat.mid(consumed), Qt::ElideRight, width);
        } else {
            lines << flat.mid(line.textStart(), line.textLength()).trimmed();
            consumed = line.textStart() + line.textLength();
        }
    }
    layout.endLayout();
    return lines;
}

} // namespace

UserWaypointTileDelegate::UserWaypointTileDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QRect UserWaypointTileDelegate::cardRect(const QRect& row)
{
    return row.adjusted(kWaypointCardMarginX, kWaypointCardMarginY, -kWaypointCardMarginX, -kWaypointCardMarginY);
}

QRect UserWaypointTileDelegate::deleteRect(const QRect& row)
{
    const QRect card = cardRect(row);
    // Centres on kPlainHeight, not on the row's own height, so the buttons keep their place on a
    // taller noted row. For a row at 0,0 of 400 by 72 the card's right() is 387, so the button
    // starts at x 387 - 6 - 36 = 345 and y 4 + (72 - 8 - 36) / 2 = 18.
    return QRect(card.right() - 6 - kWaypointButtonSize, card.top() + (kPlainHeight - 2 * kWaypointCardMarginY - kWaypointButtonSize) / 2,
                 kWaypointButtonSize, kWaypointButtonSize);
}

QRect UserWaypointTileDelegate::shareRect(const QRect& row)
{
    // In the same row share covers x 305 to 340, leaving a gap of 4 pixels before delete at 345.
    return deleteRect(row).translated(-kWaypointButtonSize - 4, 0);
}

QSize UserWaypointTileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // No width of its own: the list stretches each row to its width, so nothing scrolls sideways.
    return QSize(0, index.data(UserWaypointListModel::noteRole).isValid() ? kNotedHeight : kPlainHeight);
}

void UserWaypointTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The view paints its rows with a shared painter, so font, pen and hints are put back at the
    // end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect card = cardRect(option.rect);
    QPainterPath path;
    // The half pixel inset puts the one pixel outline on whole pixels, which keeps its straight
    // edges sharp under antialiasing.
    path.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    const bool hovered = option.state & QStyle::State_MouseOver;
    const bool focused = (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Selected);
    painter->fillPath(path, QColor::fromRgba(hovered ? AppTheme::raised : AppTheme::surface));
    painter->setPen(QPen(QColor::fromRgba(focused ? AppTheme::focusBorder : AppTheme::raised), 1));
    painter->drawPath(path);

    // Flag, then the texts, then the two buttons.
    const QRect flag(card.left() + 12, card.top() + 12, 24, 24);
    painter->setFont(MaterialIcons::font(24));
    painter->setPen(QColor::fromRgba(AppTheme::secondary));
    painter->drawText(flag, Qt::AlignCenter, MaterialIcons::glyph(QStringLiteral("flag")));

    const int textLeft = flag.right() + 12;
    const int textRight = shareRect(option.rect).left() - 8;
    // A very narrow row would give a negative width, so it stops at 0. In a row 400 wide the texts
    // start at 59 and get 297 - 59 = 238 pixels.
    const int textWidth = std::max(0, textRight - textLeft);
    const QFont nameFont = waypointTileFont(16, true);
    painter->setFont(nameFont);
    painter->setPen(QColor::fromRgba(AppTheme::title));
    const QRect nameRect(textLeft, card.top() + 10, textWidth, 22);
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
    const QFont smallFont = waypointTileFont(13, false);
    painter->setFont(smallFont);
    painter->setPen(QColor::fromRgba(AppTheme::bodyWeak));
    const QRect positionRect(textLeft, nameRect.bottom() + 2, textWidth, 18);
    painter->drawText(positionRect, Qt::AlignLeft | Qt::AlignVCenter, index.data(UserWaypointListModel::positionRole).toString());
    const QVariant note = index.data(UserWaypointListModel::noteRole);
    if (note.isValid()) {
        painter->setPen(QColor::fromRgba(AppTheme::body));
        // The note runs under the buttons too: they sit on the first two lines only.
        const int noteWidth = std::max(0, card.right() - 12 - textLeft);
        // With the row's top at 0 the name ends at 35 and the position at 54, so the note starts
        // at 58, below the buttons' last pixel at 53.
        int y = positionRect.bottom() + 4;
        const int lineHeight = QFontMetrics(smallFont).lineSpacing();
        for (const QString& line : twoNoteLines(note.toString(), smallFont, noteWidth)) {
            painter->drawText(QRect(textLeft, y, noteWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += lineHeight;
        }
    }

    painter->setFont(MaterialIcons::font(22));
    painter->setPen(QColor::fromRgba(AppTheme::accent));
    painter->drawText(shareRect(option.rect), Qt::AlignCenter, MaterialIcons::glyph(QStringLiteral("share")));
    painter->setPen(QColor::fromRgba(AppTheme::error));
    painter->drawText(deleteRect(option.rect), Qt::AlignCenter, MaterialIcons::glyph(QStringLiteral("delete")));
    painter->restore();
}

bool UserWaypointTileDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                           const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        // Other mouse buttons and the margins around the card count as unhandled and emit nothing.
        if (mouse->button() != Qt::LeftButton || !cardRect(option.rect).contains(at)) {
            return false;
        }
        // Both buttons lie inside the card, so they are tested before the tile. A click in the gap
        // between them, at x 342 in a row 400 wide, is a tile click.
        if (shareRect(option.rect).contains(at)) {
            Q_EMIT shareClicked(index);
        } else if (deleteRect(option.rect).contains(at)) {
            Q_EMIT deleteClicked(index);
        } else {
            Q_EMIT tileClicked(index);
        }
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool UserWaypointTileDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                         const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const QString name = index.data(Qt::DisplayRole).toString();
    QString tip = QStringLiteral("Edit ") + name;
    if (shareRect(option.rect).contains(event->pos())) {
        tip = QStringLiteral("Share ") + name;
    } else if (deleteRect(option.rect).contains(event->pos())) {
        tip = QStringLiteral("Delete ") + name;
    }
    QToolTip::showText(event->globalPos(), tip, view);
    return true;
}

} // namespace qm
