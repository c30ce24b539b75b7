/*
 * Draws rows straight from the LogbookRowsModel and turns a click on a card's map icon into a
 * signal. For each visible row the view asks sizeHint for the height, then paint draws a month
 * header or a card depending on which type the row's variant holds. Painting and mouse handling
 * share hasTrack and trackIconRect, so the clickable area is exactly the drawn icon. The delegate
 * keeps no state of its own between calls.
 */
#include "presentation/logbook/logbook_entry_card_delegate.h"

#include "domain/common/decimal_format.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/material_icons.h"
#include "presentation/logbook/logbook_rows_model.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace qm {
namespace {

constexpr int kCardMarginX = 12;
constexpr int kCardMarginY = 4;
constexpr int kCardPadding = 12;

} // namespace

LogbookEntryCardDelegate::LogbookEntryCardDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// Either the track data itself or the flag is enough, so an entry whose track JSON is not loaded
// can still show the icon.
bool LogbookEntryCardDelegate::hasTrack(const LogbookEntry& entry) { return entry.trackJson.has_value() || entry.hasTrack; }

QRect LogbookEntryCardDelegate::trackIconRect(const QRect& row)
{
    // Takes the whole row, not the card, and must apply the same margins as paint. For a 400 by 84
    // row at the origin the card's right edge is 387 and its top is 4, so the icon starts at x =
    // 387 - 12 - 56 - 28 = 291 and y = 12.
    const QRect card = row.adjusted(kCardMarginX, kCardMarginY, -kCardMarginX, -kCardMarginY);
    // Left of the hours at the first line's right end.
    return QRect(card.right() - kCardPadding - 56 - 28, card.top() + 8, 24, 24);
}

QSize LogbookEntryCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Decided by the model's kind role rather than the row variant, so this works without casting
    // the model.
    const bool header = index.data(LogbookRowsModel::kindRole).toString() == QStringLiteral("header");
    return QSize(option.rect.width(), header ? kHeaderHeight : kCardHeight);
}

void LogbookEntryCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The rows are read as typed structs, not through roles, so the view must use LogbookRowsModel
    // directly. With a proxy model in between the cast gives null and nothing is drawn.
    const auto* model = qobject_cast<const LogbookRowsModel*>(index.model());
    if (!model) {
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const LogbookListRow& row = model->rowAt(index.row());
    const QRect r = option.rect;
    if (const auto* header = std::get_if<LogbookMonthHeader>(&row)) {
        const QRect text = r.adjusted(kCardMarginX + 4, 8, -kCardMarginX - 4, 0);
        painter->setFont(AppTheme::font(AppTheme::TextStyle::titleMedium));
        painter->setPen(QColor::fromRgba(AppTheme::bodyStrong));
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, header->label);
        painter->setFont(AppTheme::font(AppTheme::TextStyle::bodyMedium));
        painter->setPen(QColor::fromRgba(AppTheme::bodyWeak));
        painter->drawText(text, Qt::AlignRight | Qt::AlignVCenter,
                          QStringLiteral("%1 · %2h").arg(header->count).arg(DecimalFormat::oneDecimal(header->hours)));
        // The header branch leaves early, so it has to balance the save() above itself.
        painter->restore();
        return;
    }
    const auto& entry = std::get<LogbookEntry>(row);
    const QRect card = r.adjusted(kCardMarginX, kCardMarginY, -kCardMarginX, -kCardMarginY);
    QPainterPath path;
    path.addRoundedRect(card, AppTheme::cardRadius, AppTheme::cardRadius);
    const bool hovered = option.state & QStyle::State_MouseOver;
    painter->fillPath(path, QColor::fromRgba(hovered ? AppTheme::raised : AppTheme::surface));
    // The outline has the same colour as the hovered fill, so it shows only while the card is not
    // hovered.
    painter->setPen(QColor::fromRgba(AppTheme::raised));
    painter->drawPath(path);

    const QRect inner = card.adjusted(kCardPadding, 8, -kCardPadding, -8);
    // With a card height of 84 the card is 76 high and the inner area 60, which gives three lines
    // of 20 pixels.
    const int lineHeight = inner.height() / 3;
    const QRect line1(inner.left(), inner.top(), inner.width(), lineHeight);
    const QRect line2 = line1.translated(0, lineHeight);
    const QRect line3 = line2.translated(0, lineHeight);

    // Line 1: date, sync-pending cloud, track icon, hours.
    const QFont strong = AppTheme::font(AppTheme::TextStyle::titleMedium);
    painter->setFont(strong);
    painter->setPen(QColor::fromRgba(AppTheme::title));
    const QString date = entry.dateFormatted();
    painter->drawText(line1, Qt::AlignLeft | Qt::AlignVCenter, date);
    // Measured with the font the date was drawn in, because the cloud is placed 8 pixels after the
    // end of the text.
    const int dateWidth = QFontMetrics(strong).horizontalAdvance(date);
    if (entry.id.startsWith(QStringLiteral("local_"))) {
        painter->setFont(MaterialIcons::font(18));
        painter->setPen(QColor::fromRgba(AppTheme::secondary));
        painter->drawText(QRect(line1.left() + dateWidth + 8, line1.top(), 22, line1.height()), Qt::AlignCenter,
                          MaterialIcons::glyph(QStringLiteral("cloud_upload")));
    }
    // The cloud branch may have switched to the icon font and another colour, so both are set
    // again for the hours.
    painter->setFont(strong);
    painter->setPen(QColor::fromRgba(AppTheme::title));
    painter->drawText(line1, Qt::AlignRight | Qt::AlignVCenter, DecimalFormat::oneDecimal(entry.totalTime) + QLatin1Char('h'));
    if (hasTrack(entry)) {
        painter->setFont(MaterialIcons::font(20));
        painter->setPen(QColor::fromRgba(AppTheme::accent));
        painter->drawText(trackIconRect(r), Qt::AlignCenter, MaterialIcons::glyph(QStringLiteral("map")));
    }

    // Line 2: the airports.
    painter->setFont(AppTheme::font(AppTheme::TextStyle::bodyLarge));
    painter->setPen(QColor::fromRgba(AppTheme::bodyStrong));
    painter->drawText(line2, Qt::AlignLeft | Qt::AlignVCenter, entry.departure + QStringLiteral(" → ") + entry.destination);

    // Line 3: tail, landings, IFR badge.
    const QFont small = AppTheme::font(AppTheme::TextStyle::bodyMedium);
    painter->setFont(small);
    painter->setPen(QColor::fromRgba(AppTheme::bodyWeak));
    const QString third = LogbookRowsModel::tailLine(entry);
    painter->drawText(line3, Qt::AlignLeft | Qt::AlignVCenter, third);
    if (entry.flightRules == LogbookEntry::FlightRules::ifr) {
        const int x = line3.left() + QFontMetrics(small).horizontalAdvance(third) + 10;
        // Starts 10 pixels after the measured tail text and is centred on the line: 18 high, from
        // 9 above the middle.
        const QRect badge(x, line3.center().y() - 9, 34, 18);
        QPainterPath badgePath;
        badgePath.addRoundedRect(badge, 4, 4);
        painter->fillPath(badgePath, AppTheme::selectionTint());
        painter->setPen(QColor::fromRgba(AppTheme::accent));
        painter->setFont(AppTheme::font(AppTheme::TextStyle::labelSmall));
        painter->drawText(badge, Qt::AlignCenter, QStringLiteral("IFR"));
    }
    painter->restore();
}

bool LogbookEntryCardDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                           const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* rows = qobject_cast<const LogbookRowsModel*>(model);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (rows) {
            if (const auto* entry = std::get_if<LogbookEntry>(&rows->rowAt(index.row()))) {
                // The option's rectangle is the row's rectangle in the view, as in paint, and the
                // mouse position uses the same coordinates.
                if (hasTrack(*entry) && trackIconRect(option.rect).contains(mouse->position().toPoint())) {
                    Q_EMIT trackClicked(index);
                    // Returning true marks the release as handled. Other events, and releases
                    // elsewhere on the row, go on to the base class.
                    return true;
                }
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace qm
