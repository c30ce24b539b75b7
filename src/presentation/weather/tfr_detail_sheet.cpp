/*
 * Lays out one TFR as a single column, from the header through note, altitudes, radius, period and
 * description down to a warning. Everything is built once in the constructor from the values
 * handed in, including the time, so an open sheet does not follow the clock. open wraps that
 * widget in an AdaptiveSheet.
 */
#include "presentation/weather/tfr_detail_sheet.h"

#include "presentation/common/adaptive_sheet.h"
#include "presentation/tfr/tfr_sheet_layout.h"
#include "presentation/tfr/tfr_type_style.h"
#include "presentation/weather/hazard_sheet_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qm::briefing {

QString TfrDetailSheet::radiusText(double radiusNm)
{
    // Always one decimal, so 3 reads "3.0 NM".
    return QString::number(radiusNm, 'f', 1) + QStringLiteral(" NM");
}

QString TfrDetailSheet::warningText(const QString& briefingHost)
{
    return QStringLiteral("Always verify TFR details with official sources (") + briefingHost +
           QStringLiteral("). Violation may result in enforcement action.");
}

// The parameter tfr is moved into the member first, so the body must read m_tfr and not tfr.
TfrDetailSheet::TfrDetailSheet(Tfr tfr, QDateTime now, QString briefingHost, QWidget* parent) : QWidget(parent), m_tfr(std::move(tfr))
{
    setObjectName(QStringLiteral("briefing_tfr_detail_sheet"));
    setStyleSheet(QStringLiteral("#briefing_tfr_detail_sheet { background: #0F172A; }"));
    const QColor color = TfrTypeStyle::color(m_tfr.tfrType);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(12);
    QStringList lines{m_tfr.notamNumber};
    const QString location = m_tfr.locationString();
    // An empty location is left out so that the header has no blank line.
    if (!location.isEmpty()) {
        lines << location;
    }
    column->addWidget(TfrSheetLayout::header(m_tfr, now, lines, true));

    QWidget* note = HazardSheetParts::tintedBox(QStringLiteral("tfr_detail_note"), color, 0.08, 0.2);
    auto* noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(12, 10, 12, 10);
    noteRow->addWidget(HazardSheetParts::icon(QStringLiteral("flight"), 18, color), 0, Qt::AlignTop);
    auto* noteText = new QLabel(TfrTypeStyle::note(m_tfr.tfrType));
    noteText->setObjectName(QStringLiteral("tfr_detail_note_text"));
    noteText->setWordWrap(true);
    noteText->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(color.name()));
    noteRow->addWidget(noteText, 1);
    column->addWidget(note);

    column->addWidget(HazardSheetParts::detailRow(QStringLiteral("tfr_detail_altitudes"), QStringLiteral("height"), QStringLiteral("Altitudes"), m_tfr.altitudeString()));
    // The radius is optional; without one the row is missing altogether instead of showing a
    // placeholder.
    if (m_tfr.radiusNm) {
        column->addWidget(HazardSheetParts::detailRow(QStringLiteral("tfr_detail_radius"), QStringLiteral("radio_button_unchecked"), QStringLiteral("Radius"),
                                                      radiusText(*m_tfr.radiusNm)));
    }
    column->addWidget(TfrSheetLayout::effectivePeriod(m_tfr));
    TfrSheetLayout::addDescription(column, m_tfr, 12);
    column->addWidget(TfrSheetLayout::warning(warningText(briefingHost), QColor::fromRgba(0xFFF87171), QColor::fromRgba(0xFFEF4444)));
    // Takes up spare height at the bottom, so the rows stay together at the top.
    column->addStretch();
}

AdaptiveSheet* TfrDetailSheet::open(QWidget* context, const Tfr& tfr, const QDateTime& now, const QString& briefingHost)
{
    AdaptiveSheetOptions options;
    // Initial and maximum size are equal, so the sheet opens at its largest.
    options.initialChildSize = 0.75;
    options.maxChildSize = 0.75;
    // The builder captures copies, so it does not depend on the caller's references staying alive.
    return AdaptiveSheet::open(
        context,
        [tfr, now, briefingHost](AdaptiveSheet& sheet) { return HazardSheetParts::fitToSheet(sheet, new TfrDetailSheet(tfr, now, briefingHost)); },
        options);
}

} // namespace qm::briefing
