/*
 * Shows waypoint suggestions as a scrolling list of painted rows and reports the one tapped.
 * setSuggestions() replaces the rows and the count, and wantedHeight() works from that count, so
 * the owner should ask for the height after setting the suggestions. Each row keeps its own copy
 * of its result and of the pick function. Nothing here takes the keyboard focus, so a tap leaves
 * it where it was.
 */
#include "presentation/route/ident_suggestion_list.h"

#include "presentation/common/app_theme.h"
#include "presentation/route/waypoint_kind_style.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {
namespace {

// One suggestion: kind mark, identifier, name. Tapped on release inside it.
class IdentSuggestionRow : public QWidget {
public:
    IdentSuggestionRow(WaypointSearchResult result, std::function<void(const WaypointSearchResult&)> pick)
        : m_result(std::move(result)), m_pick(std::move(pick))
    {
        setObjectName(QStringLiteral("key_ident_suggestion_") + m_result.identifier());
        // wantedHeight() multiplies this same constant by the number of rows, so a row of another
        // height would make the list too tall or too short.
        setFixedHeight(IdentSuggestionList::kRowHeight);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setToolTip(m_result.name());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            painter.fillRect(rect(), QColor(0x33, 0x41, 0x55));
        }
        WaypointKindStyle::of(m_result.type()).paint(painter, QRectF(10, 0, 18, height()), 16, false);
        QFont ident = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        ident.setPixelSize(14);
        ident.setBold(true);
        painter.setFont(ident);
        painter.setPen(QColor::fromRgb(AppTheme::title));
        const QFontMetrics identMetrics(ident);
        // The identifier gets its text width plus 6, but at most half the row, so that a long one
        // leaves room for the name. In a row 300 wide, a text of 40 gets 46; the name then starts
        // at 92 and has 198 left.
        const int identWidth = std::min(identMetrics.horizontalAdvance(m_result.identifier()) + 6, width() / 2);
        painter.drawText(QRect(36, 0, identWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         identMetrics.elidedText(m_result.identifier(), Qt::ElideRight, identWidth));
        QFont name = AppTheme::font(AppTheme::TextStyle::bodySmall);
        name.setPixelSize(13);
        painter.setFont(name);
        painter.setPen(QColor::fromRgb(AppTheme::bodyWeak));
        const int nameLeft = 36 + identWidth + 10;
        // In a very narrow row the remainder would be negative, so it stops at zero.
        const int nameWidth = std::max(0, width() - nameLeft - 10);
        painter.drawText(QRect(nameLeft, 0, nameWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(name).elidedText(m_result.name(), Qt::ElideRight, nameWidth));
    }
    // Accepting the press makes this row receive the release; an ignored press would pass to the
    // parent widget.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Sliding off the row before letting go cancels the tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            // The pick may delete this row (the list is rebuilt or hidden): copy what it needs.
            const auto pick = m_pick;
            const WaypointSearchResult result = m_result;
            pick(result);
        }
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    WaypointSearchResult m_result;
    std::function<void(const WaypointSearchResult&)> m_pick;
};

} // namespace

IdentSuggestionList::IdentSuggestionList(std::function<void(const WaypointSearchResult&)> pick, QWidget* parent)
    : QWidget(parent), m_pick(std::move(pick))
{
    setObjectName(QStringLiteral("key_ident_suggestions"));
    setFocusPolicy(Qt::NoFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 4, 1, 4);
    m_scroll = new QScrollArea;
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
                                           "QScrollBar:vertical { width: 6px; background: transparent; margin: 2px; }"
                                           "QScrollBar::handle:vertical { background: #475569; border-radius: 2px; min-height: 24px; }"
                                           "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"));
    m_scroll->verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    m_rows = new QWidget;
    m_rows->setFocusPolicy(Qt::NoFocus);
    m_rowLayout = new QVBoxLayout(m_rows);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    m_scroll->setWidget(m_rows);
    column->addWidget(m_scroll);
}

void IdentSuggestionList::setSuggestions(const QList<WaypointSearchResult>& suggestions)
{
    // The stretch at the end is taken out as well; it has no widget, so only its layout item is
    // deleted. takeAt() hands over ownership of the item, not of the row.
    while (QLayoutItem* item = m_rowLayout->takeAt(0)) {
        if (QWidget* row = item->widget()) {
            // A row may be the one being released: let the event end first.
            row->hide();
            row->deleteLater();
        }
        delete item;
    }
    for (const WaypointSearchResult& result : suggestions) {
        m_rowLayout->addWidget(new IdentSuggestionRow(result, m_pick));
    }
    // Takes up the spare height, so that a few rows stay at the top.
    m_rowLayout->addStretch();
    m_count = static_cast<int>(suggestions.size());
}

int IdentSuggestionList::wantedHeight() const
{
    // The 8 is the column's top and bottom margin of 4 each. An empty list still wants 8, so
    // hiding it is up to the owner.
    return std::min(kMaxHeight, m_count * kRowHeight + 8);
}

void IdentSuggestionList::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x33, 0x41, 0x55), 1));
    painter.setBrush(QColor::fromRgb(0x1E293B));
    // Moving in by half a pixel keeps the 1 pixel outline inside the widget and sharp.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

} // namespace qm
