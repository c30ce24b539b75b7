#include "presentation/tfr/tfr_detail_sheet.h"

#include "presentation/common/adaptive_sheet.h"
#include "presentation/tfr/tfr_sheet_layout.h"
#include "presentation/tfr/tfr_type_style.h"
#include "presentation/weather/hazard_sheet_parts.h"

#include <QVBoxLayout>

namespace qm {

QString TfrDetailSheet::radiusText(double radiusNm, DistanceUnits units)
{
    switch (units) {
    case DistanceUnits::sm: return QString::number(radiusNm * 1.15078, 'f', 1) + QStringLiteral(" MI");
    case DistanceUnits::km: return QString::number(radiusNm * 1.852, 'f', 1) + QStringLiteral(" KM");
    case DistanceUnits::nm: break;
    }
    return QString::number(radiusNm, 'f', 1) + QStringLiteral(" NM");
}

TfrDetailSheet::TfrDetailSheet(Tfr tfr, QDateTime now, DistanceUnits units, QWidget* parent) : QWidget(parent), m_tfr(std::move(tfr))
{
    setObjectName(QStringLiteral("tfr_detail_sheet"));
    setStyleSheet(QStringLiteral("#tfr_detail_sheet { background: #0F172A; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(12);
    // The location line stays even when empty, so the note keeps its place.
    column->addWidget(TfrSheetLayout::header(m_tfr, now, {m_tfr.locationString(), TfrTypeStyle::note(m_tfr.tfrType)}, false));
    column->addWidget(HazardSheetParts::detailRow(QStringLiteral("tfr_detail_notam"), QStringLiteral("description"), QStringLiteral("NOTAM"), m_tfr.notamNumber));
    column->addWidget(HazardSheetParts::detailRow(QStringLiteral("tfr_detail_altitudes"), QStringLiteral("height"), QStringLiteral("Altitudes"), m_tfr.altitudeString()));
    if (m_tfr.radiusNm) {
        column->addWidget(HazardSheetParts::detailRow(QStringLiteral("tfr_detail_radius"), QStringLiteral("radio_button_unchecked"), QStringLiteral("Radius"),
                                                      radiusText(*m_tfr.radiusNm, units)));
    }
    column->addWidget(TfrSheetLayout::effectivePeriod(m_tfr));
    TfrSheetLayout::addDescription(column, m_tfr, 13);
    column->addWidget(TfrSheetLayout::warning(QStringLiteral("Always verify TFR details with official FAA NOTAMs before flight."),
                                              QColor::fromRgba(0xFFF44336), QColor::fromRgba(0xFFF44336)));
    column->addStretch();
}

AdaptiveSheet* TfrDetailSheet::open(QWidget* context, const Tfr& tfr, const QDateTime& now, DistanceUnits units)
{
    AdaptiveSheetOptions options;
    options.dialogMaxWidth = 500;
    options.dialogMaxHeight = 600;
    options.initialChildSize = 0.75;
    options.maxChildSize = 0.75;
    return AdaptiveSheet::open(
        context, [tfr, now, units](AdaptiveSheet& sheet) { return HazardSheetParts::fitToSheet(sheet, new TfrDetailSheet(tfr, now, units)); },
        options);
}

} // namespace qm
