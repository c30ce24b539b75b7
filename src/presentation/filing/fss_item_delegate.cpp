#include "presentation/filing/fss_item_delegate.h"

#include "presentation/filing/fss_item_list_model.h"
#include "presentation/weather/flight_category_badge.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace qm {

namespace {

constexpr int kFssCardGap = 8;
constexpr int kFssCardPad = 10;
constexpr int kFssLineGap = 4;

bool fssHasHeader(const FssItem& item) { return item.condition || item.isReview() || item.location || item.label || item.notamNumber; }

bool fssHasFull(const FssItem& item) { return item.fullText && item.fullText != item.text; }

QString fssPlace(const FssItem& item)
{
    QStringList place;
    if (item.location) {
        place << *item.location;
    }
    if (item.label && (!item.location || *item.label != *item.location)) {
        place << *item.label;
    }
    return place.join(QStringLiteral(" · "));
}

int fssWrappedHeight(const QFont& font, const QString& text, int width)
{
    if (text.isEmpty() || width <= 0) {
        return 0;
    }
    return QFontMetrics(font).boundingRect(QRect(0, 0, width, 1'000'000), Qt::TextWordWrap | Qt::TextWrapAnywhere, text).height();
}

} // namespace

FssItemDelegate::FssItemDelegate(const FssItemListModel& model, QWidget* viewport, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model), m_viewport(viewport)
{
    m_body.setPixelSize(13);
    m_mono = QFont(QStringLiteral("monospace"));
    m_mono.setStyleHint(QFont::Monospace);
    m_mono.setPixelSize(12);
    m_header = m_mono;
    m_header.setBold(true);
    m_small = m_mono;
    m_small.setPixelSize(11);
}

FssItemDelegate::Layout FssItemDelegate::layout(const FssItem& item, bool showFull, const QRect& rect) const
{
    Layout l;
    l.card = rect.adjusted(0, 0, 0, -kFssCardGap);
    const int inner = l.card.width() - 2 * kFssCardPad;
    int y = l.card.top() + kFssCardPad;
    if (fssHasHeader(item)) {
        l.headerHeight = 20;
        y += l.headerHeight + kFssLineGap;
    }
    const int textHeight = fssWrappedHeight(m_body, item.text.value_or(QString()), inner);
    l.text = QRect(l.card.left() + kFssCardPad, y, inner, textHeight);
    y += textHeight;
    if (fssHasFull(item)) {
        y += kFssLineGap;
        const QString link = showFull ? QStringLiteral("Hide full text") : QStringLiteral("Full text");
        l.link = QRect(l.card.left() + kFssCardPad, y, QFontMetrics(m_body).horizontalAdvance(link) + 4, QFontMetrics(m_body).height());
        y += l.link.height();
        if (showFull) {
            y += kFssLineGap;
            const int fullHeight = fssWrappedHeight(m_mono, *item.fullText, inner - 16) + 16;
            l.full = QRect(l.card.left() + kFssCardPad, y, inner, fullHeight);
            y += fullHeight;
        }
    }
    l.card.setBottom(y + kFssCardPad);
    return l;
}

QSize FssItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int available = m_viewport && m_viewport->width() > 0 ? m_viewport->width() : option.rect.width();
    const int width = std::max(120, available > 0 ? available : 600);
    const bool showFull = m_model.showsFull(index.row());
    const quint64 key = (quint64(index.row()) << 32) | (quint64(width & 0x7FFFFFFF) << 1) | (showFull ? 1 : 0);
    auto cached = m_heights.constFind(key);
    if (cached != m_heights.constEnd()) {
        return {width, *cached};
    }
    const Layout l = layout(m_model.item(index.row()), showFull, QRect(0, 0, width, 100));
    const int height = l.card.height() + kFssCardGap;
    m_heights.insert(key, height);
    return {width, height};
}

void FssItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const FssItem& item = m_model.item(index.row());
    const bool showFull = m_model.showsFull(index.row());
    const Layout l = layout(item, showFull, option.rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(QColor(0x1E, 0x29, 0x3B), 1));
    painter->setBrush(QColor(0x11, 0x1A, 0x2E));
    painter->drawRoundedRect(QRectF(l.card).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    if (l.headerHeight > 0) {
        int x = l.card.left() + kFssCardPad;
        const int top = l.card.top() + kFssCardPad;
        painter->setFont(m_small);
        const QFontMetrics small(m_small);
        const auto pill = [&](const QString& text, const QColor& color, bool border) {
            const int w = small.horizontalAdvance(text) + 12;
            const QRect r(x, top + 1, w, l.headerHeight - 2);
            QColor fill = color;
            fill.setAlphaF(0.15);
            painter->setBrush(fill);
            painter->setPen(border ? QPen(color, 1) : Qt::NoPen);
            painter->drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
            painter->setPen(color);
            QFont bold = m_small;
            bold.setBold(true);
            painter->setFont(bold);
            painter->drawText(r, Qt::AlignCenter, text);
            painter->setFont(m_small);
            x += w + 6;
        };
        if (item.condition) {
            pill(item.condition->toUpper(), FlightCategoryBadge::categoryColor(*item.condition), true);
        }
        if (item.isReview()) {
            pill(QStringLiteral("REVIEW"), QColor(0xF8, 0x71, 0x71), true);
        }
        int right = l.card.right() - kFssCardPad;
        if (item.notamNumber) {
            const int w = small.horizontalAdvance(*item.notamNumber);
            painter->setPen(QColor(0x94, 0xA3, 0xB8));
            painter->drawText(QRect(right - w, top, w, l.headerHeight), Qt::AlignVCenter | Qt::AlignRight, *item.notamNumber);
            right -= w + 8;
        }
        painter->setFont(m_header);
        painter->setPen(QColor(0xE2, 0xE8, 0xF0));
        const QString place = QFontMetrics(m_header).elidedText(fssPlace(item), Qt::ElideRight, std::max(0, right - x));
        painter->drawText(QRect(x, top, std::max(0, right - x), l.headerHeight), Qt::AlignVCenter | Qt::AlignLeft, place);
    }
    painter->setFont(m_body);
    painter->setPen(QColor(0xCB, 0xD5, 0xE1));
    painter->drawText(l.text, Qt::TextWordWrap | Qt::TextWrapAnywhere, item.text.value_or(QString()));
    if (!l.link.isNull()) {
        QFont link = m_body;
        link.setUnderline(true);
        painter->setFont(link);
        painter->setPen(QColor(0x60, 0xA5, 0xFA));
        painter->drawText(l.link, Qt::AlignLeft | Qt::AlignVCenter, showFull ? QStringLiteral("Hide full text") : QStringLiteral("Full text"));
    }
    if (!l.full.isNull()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0x02, 0x06, 0x17));
        painter->drawRoundedRect(QRectF(l.full), 6, 6);
        painter->setFont(m_mono);
        painter->setPen(QColor(0xCB, 0xD5, 0xE1));
        painter->drawText(l.full.adjusted(8, 8, -8, -8), Qt::TextWordWrap | Qt::TextWrapAnywhere, *item.fullText);
    }
    painter->restore();
}

bool FssItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const bool showFull = m_model.showsFull(index.row());
        const Layout l = layout(m_model.item(index.row()), showFull, option.rect);
        if (!l.link.isNull() && l.link.adjusted(-4, -4, 4, 4).contains(mouse->position().toPoint())) {
            model->setData(index, !showFull, FssItemListModel::ShowFullRole);
            Q_EMIT sizeHintChanged(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace qm
