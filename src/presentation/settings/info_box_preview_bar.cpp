/*
 * Paints a one-row preview of the info bar straight onto the widget, with no child widgets.
 * setBoxes() stores the boxes and two state flags and schedules a repaint; paintEvent() then draws
 * from that stored state alone. The frame comes first, then either the arrival text or the boxes
 * in equal cells.
 */
#include "presentation/settings/info_box_preview_bar.h"

#include "presentation/common/app_theme.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

namespace qm {
namespace {
constexpr int kPreviewBarHeight = 52;
constexpr QRgb kPreviewMagenta = 0xFFE879F9;
} // namespace

InfoBoxPreviewBar::InfoBoxPreviewBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("info_box_preview_bar"));
    setMinimumHeight(kPreviewBarHeight);
    // With a fixed vertical policy the layout keeps the bar at the height from sizeHint(), 52.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void InfoBoxPreviewBar::setBoxes(std::vector<InfoBarBox> boxes, bool navigationActive, bool arrived)
{
    m_boxes = std::move(boxes);
    m_navigationActive = navigationActive;
    m_arrived = arrived;
    update();
}

QSize InfoBoxPreviewBar::sizeHint() const { return {600, kPreviewBarHeight}; }

void InfoBoxPreviewBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel: the 1.5-wide border is centred on the path and would be clipped at the
    // widget's edge.
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(frame, 10, 10);
    painter.fillPath(path, QColor(15, 23, 42, 235));
    painter.setPen(QPen(m_navigationActive ? QColor::fromRgba(kPreviewMagenta) : QColor::fromRgba(AppTheme::raised), 1.5));
    painter.drawPath(path);
    // Arrival wins over the boxes, which stay stored but are not drawn.
    if (m_arrived) {
        painter.setPen(QColor::fromRgba(0xFF4ADE80));
        painter.drawText(frame, Qt::AlignCenter, QStringLiteral("Arrived at Destination"));
        return;
    }
    // An empty list leaves just the frame and keeps the cell width below from dividing by zero.
    if (m_boxes.empty()) {
        return;
    }
    // At a width of 600 the frame is 598: five boxes get 119.6 each and 15-pixel values, twelve
    // get about 49.8 and drop to 12 pixels.
    const double cell = frame.width() / static_cast<double>(m_boxes.size());
    QFont labelFont = AppTheme::font(AppTheme::TextStyle::labelSmall);
    QFont valueFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    valueFont.setPixelSize(cell < 60 ? 12 : 15);
    valueFont.setBold(true);
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        const QRectF box(frame.left() + cell * static_cast<double>(i), frame.top(), cell, frame.height());
        if (i > 0) {
            painter.setPen(QPen(QColor::fromRgba(AppTheme::raised), 1));
            painter.drawLine(QPointF(box.left(), box.top() + 10), QPointF(box.left(), box.bottom() - 10));
        }
        const InfoBarBox& b = m_boxes[i];
        painter.setFont(labelFont);
        painter.setPen(QColor::fromRgba(b.active ? AppTheme::bodyWeak : AppTheme::muted));
        painter.drawText(box.adjusted(2, 6, -2, -box.height() / 2), Qt::AlignHCenter | Qt::AlignBottom, b.label);
        painter.setFont(valueFont);
        painter.setPen(QColor::fromRgba(b.active ? AppTheme::title : AppTheme::muted));
        // The metrics are those of the painter's current font, so valueFont must be set before
        // this. The 4 matches the 2-pixel margins left and right in the drawText below.
        const QString value = painter.fontMetrics().elidedText(b.value, Qt::ElideRight, static_cast<int>(box.width()) - 4);
        painter.drawText(box.adjusted(2, box.height() / 2, -2, -6), Qt::AlignHCenter | Qt::AlignTop, value);
    }
}

} // namespace qm
