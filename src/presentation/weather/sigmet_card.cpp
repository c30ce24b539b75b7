/*
 * Builds a small advisory card once, in the constructor, from the record and the time handed in.
 * cardColor() and cardIcon() each look for known texts inside the upper-cased hazard code, first
 * hit wins, and the colour goes to the border and the icon. The badge takes its colour from the
 * advisory type instead, and the last line's colour depends on whether the record is valid at that
 * time. Nothing here refreshes the card, so a later state needs a new one.
 */
#include "presentation/weather/sigmet_card.h"

#include "presentation/common/app_theme.h"

#include "presentation/weather/hazard_sheet_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qm {
namespace {

// The object name doubles as the style sheet's id selector, which keeps the rounded background off
// the icon and label inside, and as the stem of the label's own name. The chip is created without
// a parent and gets one through the layout it is added to.
QWidget* sigmetCardChip(const QString& objectName, const QString& icon, const QString& text)
{
    auto* chip = new QWidget;
    chip->setObjectName(objectName);
    chip->setAttribute(Qt::WA_StyledBackground);
    chip->setStyleSheet(QStringLiteral("#%1 { background: #1E293B; border-radius: 6px; }").arg(objectName));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(6, 2, 8, 2);
    row->setSpacing(4);
    row->addWidget(HazardSheetParts::icon(icon, 12, QColor::fromRgba(0xFF94A3B8)));
    auto* label = new QLabel(text);
    label->setObjectName(objectName + QStringLiteral("_text"));
    label->setStyleSheet(QStringLiteral("color: #CBD5E1; font-family: monospace; font-size: 11px;"));
    row->addWidget(label);
    return chip;
}

} // namespace

QColor SigmetCard::cardColor(const QString& hazard)
{
    const QString h = hazard.toUpper();
    // Severity outranks icing: "SEV ICE" turns amber here, while plain "ICE" goes on to the cyan
    // rule below.
    for (const char* word : {"TURB", "SEV"}) {
        if (h.contains(QLatin1String(word))) {
            return QColor::fromRgba(0xFFFBBF24);
        }
    }
    if (h.contains(QLatin1String("ICE"))) {
        return QColor::fromRgba(0xFF22D3EE);
    }
    if (h.contains(QLatin1String("IFR"))) {
        return QColor::fromRgba(0xFFEF4444);
    }
    if (h.contains(QLatin1String("TS")) || h.contains(QLatin1String("CONVECTIVE"))) {
        return QColor::fromRgba(0xFFFBBF24);
    }
    return QColor::fromRgba(0xFF94A3B8);
}

QString SigmetCard::cardIcon(const QString& hazard)
{
    const QString h = hazard.toUpper();
    // Row order decides when a code holds several of these texts. There is no "SEV" row, so "SEV
    // ICE" keeps the ice icon although its card is amber.
    const struct {
        const char* text;
        const char* icon;
    } rules[] = {
        {"TURB", "waves"},       {"ICE", "ac_unit"},      {"ICING", "ac_unit"},          {"IFR", "visibility_off"},
        {"MTN", "visibility_off"}, {"TS", "thunderstorm"}, {"CONVECTIVE", "thunderstorm"}, {"ASH", "cloud"},
    };
    for (const auto& rule : rules) {
        if (h.contains(QLatin1String(rule.text))) {
            return QString::fromLatin1(rule.icon);
        }
    }
    return QStringLiteral("warning_amber");
}

QString SigmetCard::validUntilText(const Sigmet& sigmet)
{
    // toUTC() must come before formatting, since the Z is merely appended: 20:55 at UTC+2 becomes
    // "1855Z". The day is not shown.
    return QStringLiteral("Valid until ") + sigmet.validTo.toUTC().toString(QStringLiteral("HHmm")) + QLatin1Char('Z');
}

SigmetCard::SigmetCard(Sigmet sigmet, QDateTime now, QWidget* parent) : QFrame(parent), m_sigmet(std::move(sigmet))
{
    setObjectName(QStringLiteral("sigmet_card"));
    // The parameter has been moved from by now, so everything below reads m_sigmet.
    const QColor color = cardColor(m_sigmet.hazard);
    setProperty("hazardColor", color);
    // The id selector confines the border to the card; QLabel is a QFrame too, and an unscoped
    // rule would reach the labels inside.
    setStyleSheet(QStringLiteral("#sigmet_card { background: #0F172A; border: 1px solid %1; border-radius: 12px; }")
                      .arg(AppTheme::rgba(color, 0.5)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    QLabel* icon = HazardSheetParts::icon(cardIcon(m_sigmet.hazard), 20, color);
    icon->setObjectName(QStringLiteral("sigmet_card_icon"));
    top->addWidget(icon);
    top->addWidget(HazardSheetParts::badge(QStringLiteral("sigmet_card_type"), m_sigmet.sigmetType,
                                           QColor::fromRgba(m_sigmet.isSigmet() ? 0xFFEF4444 : 0xFFFBBF24)));
    auto* hazard = new QLabel(m_sigmet.hazard);
    hazard->setObjectName(QStringLiteral("sigmet_card_hazard"));
    hazard->setStyleSheet(QStringLiteral("color: #F1F5F9; font-size: 15px; font-weight: bold;"));
    top->addWidget(hazard, 1);
    column->addLayout(top);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    const QString altitude = m_sigmet.altitudeDescription();
    if (!altitude.isEmpty()) {
        chips->addWidget(sigmetCardChip(QStringLiteral("sigmet_card_altitude"), QStringLiteral("height"), altitude));
    }
    if (m_sigmet.areaId) {
        chips->addWidget(sigmetCardChip(QStringLiteral("sigmet_card_area"), QStringLiteral("location_on"), *m_sigmet.areaId));
    }
    // Takes up the spare width, so the chips stay at the left at their own size.
    chips->addStretch();
    column->addLayout(chips);

    const bool valid = m_sigmet.isValid(now);
    auto* until = new QLabel(validUntilText(m_sigmet));
    until->setObjectName(QStringLiteral("sigmet_card_valid_until"));
    const QColor untilColor = QColor::fromRgba(valid ? 0xFF64748B : 0xFFEF4444);
    until->setProperty("color", untilColor);
    until->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(untilColor.name()));
    column->addWidget(until);
}

} // namespace qm
