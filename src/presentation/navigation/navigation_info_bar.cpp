#include "presentation/navigation/navigation_info_bar.h"

#include "presentation/common/material_icons.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

namespace qm {
namespace {

constexpr int kInfoBarDividerGap = 10;

QFont infoBarLabelFont()
{
    QFont font;
    font.setPointSizeF(9);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return font;
}

QFont infoBarValueFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(13);
    font.setWeight(QFont::DemiBold);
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
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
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
    if (m_content.isArrived) {
        return {QStringLiteral("Arrived at Destination")};
    }
    QStringList texts;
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

QSize NavigationInfoBar::sizeHint() const
{
    if (m_content.isArrived) {
        return {280, kHeight};
    }
    // Every cell as wide as the widest figure, so the evenly spread cells all fit.
    double widest = 0;
    for (const InfoBarMetric& metric : m_content.metrics) {
        widest = std::max(widest, metricWidth(metric));
    }
    const double width = 8 + m_content.metrics.size() * (widest + 2 * kInfoBarDividerGap + 1);
    return {static_cast<int>(std::ceil(width)) + 4, kHeight};
}

// Never squeezed below its figures: a narrow window scrolls the bar sideways instead.
QSize NavigationInfoBar::minimumSizeHint() const { return sizeHint(); }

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

    if (m_content.isArrived) {
        const QColor green = QColor::fromRgba(0xFF4ADE80);
        QFont font;
        font.setPointSizeF(12);
        font.setBold(true);
        const QString text = QStringLiteral("Arrived at Destination");
        const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
        const double badge = 28;
        const double left = box.center().x() - (badge + 10 + textWidth) / 2;
        const QRectF badgeBox(left, box.center().y() - badge / 2, badge, badge);
        painter.setPen(Qt::NoPen);
        painter.setBrush(infoBarColor(0xFF22C55E, 0.2));
        painter.drawEllipse(badgeBox);
        painter.setPen(green);
        painter.setFont(MaterialIcons::font(18));
        painter.drawText(badgeBox, Qt::AlignCenter, MaterialIcons::glyph(QStringLiteral("check")));
        painter.setFont(font);
        painter.drawText(QRectF(badgeBox.right() + 10, box.top(), textWidth + 4, box.height()), Qt::AlignVCenter, text);
        return;
    }

    // Spread evenly over the bar; a narrow bar squeezes each cell down to its ellipsis.
    const int count = static_cast<int>(m_content.metrics.size());
    const double cell = (box.width() - 8) / count;
    const QFont labelFont = infoBarLabelFont();
    const QFont valueFont = infoBarValueFont();
    const QFontMetricsF valueMetrics(valueFont);
    for (int i = 0; i < count; ++i) {
        const InfoBarMetric& metric = m_content.metrics[static_cast<size_t>(i)];
        const QRectF area(box.left() + 4 + i * cell, box.top(), cell, box.height());
        if (i > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(0xFF334155));
            painter.drawRect(QRectF(area.left() - 0.5, area.center().y() - 12, 1, 24));
        }
        const QRectF inner = area.adjusted(kInfoBarDividerGap, 6, -kInfoBarDividerGap, -6);
        const double textWidth = std::min<double>(inner.width(), kMetricMaxWidth);
        const QRectF textBox(inner.center().x() - textWidth / 2, inner.top(), textWidth, inner.height());
        painter.setFont(labelFont);
        painter.setPen(QColor::fromRgba(0xFF64748B));
        painter.drawText(textBox.adjusted(0, 0, 0, -textBox.height() / 2), Qt::AlignHCenter | Qt::AlignBottom, metric.label);
        painter.setFont(valueFont);
        painter.setPen(QColor::fromRgba(metric.isActive ? 0xFFF1F5F9 : 0xFF64748B));
        painter.drawText(textBox.adjusted(0, textBox.height() / 2, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
            valueMetrics.elidedText(metric.value, Qt::ElideRight, textWidth));
    }
}

} // namespace qm
