#include "presentation/map/convective_risk_area_sheet.h"

#include "presentation/common/app_theme.h"

#include "presentation/common/material_icons.h"
#include "presentation/weather/weather_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace qm {
namespace {

QWidget* convectiveIconLine(const QString& key, const QString& icon, const QString& text)
{
    auto* line = new QWidget;
    line->setObjectName(key);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* glyph = new QLabel;
    glyph->setPixmap(MaterialIcons::icon(icon, QColor::fromRgba(0xFF94A3B8)).pixmap(16, 16));
    auto* label = new QLabel(text);
    label->setObjectName(key + QStringLiteral("_text"));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 13px;"));
    row->addWidget(glyph, 0, Qt::AlignTop);
    row->addWidget(label, 1);
    return line;
}

} // namespace

QString ConvectiveRiskAreaSheet::title(ConvectiveRisk risk)
{
    return enumLabel(risk);
}

QString ConvectiveRiskAreaSheet::validityText(const ConvectiveOutlook& outlook)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDateTime from = outlook.validFrom.toUTC();
    const QDateTime to = outlook.validTo.toUTC();
    return QStringLiteral("Valid: ") + english.toString(from, QStringLiteral("MMM d")) + QLatin1Char(' ') +
           english.toString(from, QStringLiteral("HH:mm")) + QStringLiteral("Z - ") + english.toString(to, QStringLiteral("MMM d")) +
           QLatin1Char(' ') + english.toString(to, QStringLiteral("HH:mm")) + QStringLiteral("Z");
}

ConvectiveRiskAreaSheet::ConvectiveRiskAreaSheet(ConvectiveRiskArea area, ConvectiveOutlook outlook, QWidget* parent)
    : QWidget(parent), m_area(std::move(area)), m_outlook(std::move(outlook))
{
    setObjectName(QStringLiteral("convective_risk_area_sheet"));
    const QColor color = convectiveRiskColor(m_area.risk);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 16);
    column->setSpacing(14);

    auto* headRow = new QHBoxLayout;
    headRow->setSpacing(10);
    auto* dot = new QLabel;
    dot->setFixedSize(12, 12);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px;").arg(AppTheme::rgba(color, color.alphaF())));
    auto* heading = new QLabel(QStringLiteral("Day %1 Convective Outlook").arg(m_outlook.day));
    heading->setObjectName(QStringLiteral("convective_sheet_heading"));
    heading->setStyleSheet(QStringLiteral("color: #F1F5F9; font-size: 16px; font-weight: 600;"));
    headRow->addWidget(dot);
    headRow->addWidget(heading, 1);
    column->addLayout(headRow);

    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("convective_sheet_card"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#convective_sheet_card { background: %1; border: 1px solid %2; border-radius: 12px; }")
                            .arg(AppTheme::rgba(color, color.alphaF() * 0.15), AppTheme::rgba(color, color.alphaF() * 0.3)));
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(16, 14, 16, 14);
    cardColumn->setSpacing(6);
    auto* riskTitle = new QLabel(title(m_area.risk));
    riskTitle->setObjectName(QStringLiteral("convective_sheet_title"));
    // A "none" area has a transparent colour; its title stays readable in white.
    const QString titleColor = color.alpha() == 0 ? QStringLiteral("#F1F5F9") : color.name();
    riskTitle->setStyleSheet(QStringLiteral("color: %1; font-size: 22px; font-weight: 700; background: transparent; border: none;").arg(titleColor));
    auto* adviceText = new QLabel(convectiveRiskAdvice(m_area.risk));
    adviceText->setObjectName(QStringLiteral("convective_sheet_advice"));
    adviceText->setWordWrap(true);
    adviceText->setStyleSheet(QStringLiteral("color: #E2E8F0; font-size: 14px; background: transparent; border: none;"));
    cardColumn->addWidget(riskTitle);
    cardColumn->addWidget(adviceText);
    column->addWidget(card);

    column->addWidget(convectiveIconLine(QStringLiteral("convective_sheet_validity"), QStringLiteral("schedule"), validityText(m_outlook)));
    column->addWidget(convectiveIconLine(QStringLiteral("convective_sheet_hint"), QStringLiteral("touch_app"),
        QStringLiteral("Tap other colored areas on the map to see their risk level")));
    column->addStretch(1);
}

} // namespace qm
