#include "presentation/outlook/outlook_summary_row.h"

#include "presentation/common/app_theme.h"
#include "presentation/common/elided_label.h"

#include "domain/common/enum_names.h"
#include "presentation/weather/weather_colors.h"

#include <QHBoxLayout>
#include <QLabel>

namespace qm {

QString OutlookSummaryRow::validityText(const ConvectiveOutlook& outlook)
{
    if (!(outlook.validTo > outlook.validFrom)) {
        return {};
    }
    const QString pattern = QStringLiteral("HH:mm");
    return QStringLiteral("Valid ") + outlook.validFrom.toUTC().toString(pattern) + QStringLiteral("Z - ") +
           outlook.validTo.toUTC().toString(pattern) + QLatin1Char('Z');
}

OutlookSummaryRow::OutlookSummaryRow(const ConvectiveOutlook& outlook, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("outlook_summary_row"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const ConvectiveRisk risk = outlook.maxRisk();
    const QColor color = convectiveRiskColor(risk);
    QColor fill = color;
    fill.setAlphaF(color.alphaF() * 0.2);
    // No risk has no colour: its text would vanish, so "None" reads in the muted grey instead.
    const QColor text = risk == ConvectiveRisk::none ? QColor::fromRgba(0xFF94A3B8) : color;
    auto* badge = new ElidedLabel(enumLabel(risk), Qt::AlignLeft, this);
    badge->setObjectName(QStringLiteral("outlook_summary_badge"));
    badge->setContentsMargins(8, 2, 8, 2);
    badge->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; font-weight: 700; font-size: 12px; }")
                             .arg(AppTheme::rgba(text, text.alphaF()), AppTheme::rgba(fill, fill.alphaF())));
    row->addWidget(badge, 0);
    auto* day = new QLabel(QStringLiteral("Day %1").arg(outlook.day), this);
    day->setObjectName(QStringLiteral("outlook_summary_day"));
    day->setContentsMargins(8, 0, 8, 0);
    day->setStyleSheet(QStringLiteral("color: #CBD5E1; font-size: 12px; background: transparent;"));
    row->addWidget(day, 0);
    const QString validity = validityText(outlook);
    if (!validity.isEmpty()) {
        auto* valid = new ElidedLabel(validity, Qt::AlignRight, this);
        valid->setObjectName(QStringLiteral("outlook_summary_validity"));
        valid->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 11px; font-family: monospace; background: transparent;"));
        row->addWidget(valid, 1);
    } else {
        row->addStretch(1);
    }
}

} // namespace qm
