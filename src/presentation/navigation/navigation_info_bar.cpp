#include "presentation/navigation/navigation_info_bar.h"

#include "presentation/common/material_icons.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

namespace qm {
namespace {

constexpr int kInfoBarDividerGap = 10;
// The box's margins and shadow beside the cells.
constexpr int kInfoBarPadding = 12;

QFont infoBarLabelFont()
{
    QFont font;
    font.setPointSizeF(9);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return font;
}

QFont infoBarValueFont()
{
    // Monospaced so the figures do not jitter as they change; bold at 14 pt so the thousands
    // comma keeps a tail that cannot be read as a decimal point at arm's length ("4,501'").
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setFamilies({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"), font.family()});
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(14);
    font.setWeight(QFont::Bold);
    return font;
}

QColor infoBarColor(QRgb rgba, double alpha)
{
    QColor c = QColor::fromRgba(rgba);
    c.setAlphaF(alpha);
    return c;
}

} // namespace

NavigationInfoBar::NavigationInfoBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("navigation_info_bar"));
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void NavigationInfoBar::setContent(const InfoBarContent& content)
{
    if (content == m_content) {
        return;
    }
    m_content = content;
    updateGeometry();
    update();
}

QStringList NavigationInfoBar::shownTexts() const
{
    QStringList texts;
    if (m_content.isArrived) {
        texts << QStringLiteral("Arrived at Destination");
    }
    for (const InfoBarMetric& metric : m_content.metrics) {
        texts << metric.label + QLatin1Char(' ') + metric.value;
    }
    return texts;
}

double NavigationInfoBar::metricWidth(const InfoBarMetric& metric) const
{
    const double width = std::max(QFontMetricsF(infoBarLabelFont()).horizontalAdvance(metric.label),
        QFontMetricsF(infoBarValueFont()).horizontalAdvance(metric.value));
    return std::min<double>(width, kMetricMaxWidth);
}

double NavigationInfoBar::cellWidth() const
{
    // Every cell as wide as the widest figure, so the evenly spread cells all fit.
    double widest = 0;
    for (const InfoBarMetric& metric : m_content.metrics) {
        widest = std::max(widest, metricWidth(metric));
    }
    return widest + 2 * kInfoBarDividerGap + 1;
}

int NavigationInfoBar::metricRows(int width) const
{
    const int count = static_cast<int>(m_content.metrics.size());
    if (count == 0) {
        return 0;
    }
    const int perRow = std::max(1, static_cast<int>((width - kInfoBarPadding) / cellWidth()));
    return (count + perRow - 1) / perRow;
}

bool NavigationInfoBar::hasHeightForWidth() const { return true; }

int NavigationInfoBar::heightForWidth(int width) const
{
    const int rows = metricRows(width) + (m_content.isArrived ? 1 : 0);
    return std::max(1, rows) * kHeight;
}

QSize NavigationInfoBar::sizeHint() const
{
    const double oneRow = kInfoBarPadding + m_content.metrics.size() * cellWidth();
    const int width = std::max(m_content.isArrived ? 280 : 0, static_cast<int>(std::ceil(oneRow)));
    return {width, heightForWidth(width)};
}

// A narrow window wraps the figures onto more rows rather than hiding any of them.
QSize NavigationInfoBar::minimumSizeHint() const
{
    const int width = static_cast<int>(std::ceil(kInfoBarPadding + (m_content.metrics.empty() ? 0 : cellWidth())));
    return {std::max(m_content.isArrived ? 280 : 0, width), kHeight};
}

void NavigationInfoBar::paintEvent(QPaintEvent*)
{
    if (m_content.metrics.empty() && !m_content.isArrived) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -3.5);
    // A soft shadow under the box.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 60));
    painter.drawRoundedRect(box.translated(0, 2), 12, 12);
    QColor border = QColor::fromRgba(0xFF334155);
    if (m_content.isArrived) {
        border = infoBarColor(0xFF22C55E, 0.5);
    } else if (m_content.isNavigating) {
        border = infoBarColor(0xFFD946EF, 0.5);
    }
    painter.setPen(QPen(border, 1));
    painter.setBrush(m_content.isArrived ? infoBarColor(0xFF14532D, 0.95) : infoBarColor(0xFF0F172A, 0.95));
    painter.drawRoundedRect(box, 12, 12);

    const int metricRowCount = metricRows(width());
    const int rowCount = metricRowCount + (m_content.isArrived ? 1 : 0);
    const double rowHeight = box.height() / std::max(1, rowCount);
    double rowTop = box.top();
    if (m_content.isArrived) {
        const QColor green = QColor::fromRgba(0xFF4ADE80);
        QFont font;
        font.setPointSizeF(12);
        font.setBold(true);
        const QString text = QStringLiteral("Arrived at Destination");
        const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
        const double badge = 28;
        const double centreY = rowTop + rowHeight / 2;
        const double left = box.center().x() - (badge + 10 + textWidth) / 2;
        const QRectF badgeBox(left, centreY - badge / 2, badge, badge);
        painter.setPen(Qt::NoPen);
        painter.setBrush(infoBarColor(0xFF22C55E, 0.2));
        painter.drawEllipse(badgeBox);
        painter.setPen(green);
        painter.setFont(MaterialIcons::font(18));
        painter.drawText(badgeBox, Qt::AlignCenter, MaterialIcons::glyph(QStringLiteral("check")));
        painter.setFont(font);
        painter.drawText(QRectF(badgeBox.right() + 10, rowTop, textWidth + 4, rowHeight), Qt::AlignVCenter, text);
        rowTop += rowHeight;
    }
    if (metricRowCount == 0) {
        return;
    }

    // Spread evenly over each row, the rows as even as the count allows.
    const int count = static_cast<int>(m_content.metrics.size());
    const int perRow = (count + metricRowCount - 1) / metricRowCount;
    const double cell = (box.width() - 8) / perRow;
    const QFont labelFont = infoBarLabelFont();
    const QFont valueFont = infoBarValueFont();
    const QFontMetricsF valueMetrics(valueFont);
    for (int i = 0; i < count; ++i) {
        const InfoBarMetric& metric = m_content.metrics[static_cast<size_t>(i)];
        const int column = i % perRow;
        const double top = rowTop + (i / perRow) * rowHeight;
        const QRectF area(box.left() + 4 + column * cell, top, cell, rowHeight);
        if (column > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(0xFF334155));
            painter.drawRect(QRectF(area.left() - 0.5, area.center().y() - 12, 1, 24));
        }
        const QRectF inner = area.adjusted(kInfoBarDividerGap, 5, -kInfoBarDividerGap, -5);
        const double textWidth = std::min<double>(inner.width(), kMetricMaxWidth);
        const QRectF textBox(inner.center().x() - textWidth / 2, inner.top(), textWidth, inner.height());
        painter.setFont(labelFont);
        painter.setPen(QColor::fromRgba(0xFF64748B));
        painter.drawText(textBox.adjusted(0, 0, 0, -textBox.height() * 0.55), Qt::AlignHCenter | Qt::AlignBottom, metric.label);
        painter.setFont(valueFont);
        painter.setPen(QColor::fromRgba(metric.isActive ? 0xFFF1F5F9 : 0xFF64748B));
        painter.drawText(textBox.adjusted(0, textBox.height() * 0.45, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
            valueMetrics.elidedText(metric.value, Qt::ElideRight, textWidth));
    }
}

} // namespace qm
