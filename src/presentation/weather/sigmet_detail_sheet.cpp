/*
 * Lays out one advisory from top to bottom in the constructor and opens it in an adaptive sheet.
 * SigmetColors supplies colour, icon and name for the hazard, and HazardSheetParts builds the
 * boxes, rows and badges around them. Absent or empty fields drop their row, so the height varies
 * with the record. open() hands the sheet a builder that creates the widget. Validity is worked
 * out once against the time passed in, so an open sheet keeps its status as time goes by.
 */
#include "presentation/weather/sigmet_detail_sheet.h"

#include "presentation/common/adaptive_sheet.h"
#include "presentation/weather/hazard_sheet_parts.h"
#include "presentation/weather/sigmet_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qm {
namespace {

using Parts = HazardSheetParts;

} // namespace

SigmetDetailSheet::SigmetDetailSheet(Sigmet sigmet, QDateTime now, QWidget* parent) : QWidget(parent), m_sigmet(std::move(sigmet))
{
    setObjectName(QStringLiteral("sigmet_detail_sheet"));
    setStyleSheet(QStringLiteral("#sigmet_detail_sheet { background: #0F172A; }"));
    // This one flag picks the caption, the closing note and, for a hazard that no colour rule
    // knows, the fallback colour.
    const bool isSigmet = m_sigmet.isSigmet();
    const QColor color = SigmetColors::forHazard(m_sigmet.hazard, isSigmet);
    // Makes the chosen colour readable by name from outside, without parsing a style sheet.
    setProperty("hazardColor", color);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(12);

    QWidget* header = Parts::tintedBox(QStringLiteral("sigmet_detail_header"), color, 0.15, 0.3);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(14, 12, 14, 12);
    headerColumn->setSpacing(6);
    auto* top = new QHBoxLayout;
    QLabel* icon = Parts::icon(SigmetColors::iconForHazard(m_sigmet.hazard), 24, color);
    icon->setObjectName(QStringLiteral("sigmet_detail_icon"));
    top->addWidget(icon);
    auto* kind = new QLabel(isSigmet ? QStringLiteral("SIGNIFICANT METEOROLOGICAL INFORMATION")
                                     : QStringLiteral("AIRMEN'S METEOROLOGICAL INFORMATION"));
    kind->setObjectName(QStringLiteral("sigmet_detail_caption"));
    kind->setWordWrap(true);
    kind->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 10px; font-weight: 600; letter-spacing: 1px;"));
    // The caption takes the spare width, which pushes the badge to the right edge and gives the
    // long text room before it wraps.
    top->addWidget(kind, 1);
    top->addWidget(Parts::badge(QStringLiteral("sigmet_detail_type"), m_sigmet.sigmetType.toUpper(), color));
    headerColumn->addLayout(top);
    // A code without a naming rule appears here as received, so the heading still tells the
    // hazard.
    auto* name = new QLabel(SigmetColors::hazardDisplayName(m_sigmet.hazard));
    name->setObjectName(QStringLiteral("sigmet_detail_name"));
    name->setWordWrap(true);
    // name() gives the colour as #rrggbb without alpha, a form the style sheet accepts.
    name->setStyleSheet(QStringLiteral("color: %1; font-size: 22px; font-weight: bold;").arg(color.name()));
    headerColumn->addWidget(name);
    if (m_sigmet.severity) {
        auto* severity = new QLabel(*m_sigmet.severity);
        severity->setObjectName(QStringLiteral("sigmet_detail_severity"));
        severity->setStyleSheet(QStringLiteral("color: #E2E8F0; font-size: 14px; font-weight: 600;"));
        headerColumn->addWidget(severity);
    }
    // The outer test keeps an empty label out of the header when both values are absent. join()
    // puts the slash between two values, so a lone areaId or fir appears without one.
    if (m_sigmet.areaId || m_sigmet.fir) {
        QStringList parts;
        if (m_sigmet.areaId) {
            parts << *m_sigmet.areaId;
        }
        if (m_sigmet.fir) {
            parts << *m_sigmet.fir;
        }
        auto* area = new QLabel(parts.join(QStringLiteral(" / ")));
        area->setObjectName(QStringLiteral("sigmet_detail_area"));
        area->setStyleSheet(QStringLiteral("color: #CBD5E1; font-size: 13px;"));
        headerColumn->addWidget(area);
    }
    column->addWidget(header);

    // An empty description leaves the row out altogether rather than showing a heading with no
    // value; the movement row below follows the same rule.
    const QString altitude = m_sigmet.altitudeDescription();
    if (!altitude.isEmpty()) {
        column->addWidget(Parts::detailRow(QStringLiteral("sigmet_detail_altitudes"), QStringLiteral("height"), QStringLiteral("Altitudes"), altitude));
    }
    const QString movement = m_sigmet.movementDescription();
    if (!movement.isEmpty()) {
        column->addWidget(Parts::detailRow(QStringLiteral("sigmet_detail_movement"), QStringLiteral("navigation"), QStringLiteral("Movement"), movement));
    }

    QWidget* period = Parts::tintedBox(QStringLiteral("sigmet_detail_period"), QColor::fromRgba(0xFF1E293B), 1.0, 1.0);
    auto* periodColumn = new QVBoxLayout(period);
    periodColumn->setContentsMargins(14, 12, 14, 12);
    periodColumn->setSpacing(10);
    auto* periodTitle = new QHBoxLayout;
    periodTitle->addWidget(Parts::icon(QStringLiteral("schedule"), 16, QColor::fromRgba(0xFF94A3B8)));
    periodTitle->addWidget(Parts::caption(QStringLiteral("VALID PERIOD")), 1);
    periodColumn->addLayout(periodTitle);
    auto* ends = new QHBoxLayout;
    // Equal stretch on both ends shares the remaining width evenly and so holds the arrow in the
    // middle.
    ends->addWidget(Parts::periodEnd(QStringLiteral("sigmet_detail_from"), QStringLiteral("From"), m_sigmet.validFrom, Qt::AlignLeft), 1);
    ends->addWidget(Parts::icon(QStringLiteral("arrow_forward"), 18, QColor::fromRgba(0xFF64748B)));
    ends->addWidget(Parts::periodEnd(QStringLiteral("sigmet_detail_to"), QStringLiteral("To"), m_sigmet.validTo, Qt::AlignRight), 1);
    periodColumn->addLayout(ends);
    const bool valid = m_sigmet.isValid(now);
    // isValid() answers yes or no, so the text for no has to name both cases: a period that is
    // over and one that has not begun.
    auto* status = Parts::badge(QStringLiteral("sigmet_detail_status"), valid ? QStringLiteral("CURRENTLY VALID") : QStringLiteral("EXPIRED/UPCOMING"),
                                QColor::fromRgba(valid ? 0xFF22C55E : 0xFFFF9800));
    periodColumn->addWidget(status, 0, Qt::AlignLeft);
    column->addWidget(period);

    if (!m_sigmet.rawText.isEmpty()) {
        column->addWidget(Parts::caption(QStringLiteral("RAW TEXT")));
        auto* raw = new QLabel;
        raw->setObjectName(QStringLiteral("sigmet_detail_raw"));
        // Rich text is what makes the line height possible, so the bulletin has to be turned into
        // HTML first.
        raw->setTextFormat(Qt::RichText);
        // Escaping must come before the newlines are replaced: the other way round, the inserted
        // break tags would be escaped too and show up as text. A less-than sign in the bulletin
        // becomes an entity and cannot start a tag.
        raw->setText(QStringLiteral("<div style='line-height:140%;'>%1</div>").arg(m_sigmet.rawText.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
        // Keeps the bulletin as received, since text() on this label returns the HTML.
        raw->setProperty("plainText", m_sigmet.rawText);
        raw->setWordWrap(true);
        raw->setTextInteractionFlags(Qt::TextSelectableByMouse);
        raw->setStyleSheet(QStringLiteral("color: #E2E8F0; font-family: monospace; font-size: 12px; background: #020617;"
                                          " border: 1px solid #1E293B; border-radius: 8px; padding: 10px;"));
        column->addWidget(raw);
    }

    QWidget* note = Parts::tintedBox(QStringLiteral("sigmet_detail_note"), QColor::fromRgba(0xFF60A5FA), 0.1, 0.3);
    auto* noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(12, 10, 12, 10);
    // Top alignment keeps the icon beside the first line when the note wraps.
    noteRow->addWidget(Parts::icon(QStringLiteral("info_outline"), 18, QColor::fromRgba(0xFF60A5FA)), 0, Qt::AlignTop);
    auto* noteText = new QLabel(isSigmet ? QStringLiteral("SIGMETs warn of weather hazardous to all aircraft. Always verify with official sources.")
                                         : QStringLiteral("AIRMETs warn of weather hazardous to light aircraft. Check SIGMET for more severe conditions."));
    noteText->setObjectName(QStringLiteral("sigmet_detail_note_text"));
    noteText->setWordWrap(true);
    noteText->setStyleSheet(QStringLiteral("color: #60A5FA; font-size: 12px;"));
    noteRow->addWidget(noteText, 1);
    column->addWidget(note);
    // Takes up spare height, so the sections stay packed at the top when the sheet is taller than
    // they are.
    column->addStretch();
}

AdaptiveSheet* SigmetDetailSheet::open(QWidget* context, const Sigmet& sigmet, const QDateTime& now)
{
    AdaptiveSheetOptions options;
    options.dialogMaxWidth = 500;
    options.dialogMaxHeight = 600;
    // The initial and the maximum size are equal, so the sheet starts at its full height; raising
    // one without the other would change that.
    options.initialChildSize = 0.75;
    options.maxChildSize = 0.75;
    // The builder captures copies, so it does not depend on the caller's references when it runs.
    // The new widget has no parent yet; fitToSheet() receives it together with the sheet.
    return AdaptiveSheet::open(
        context, [sigmet, now](AdaptiveSheet& sheet) { return HazardSheetParts::fitToSheet(sheet, new SigmetDetailSheet(sigmet, now)); },
        options);
}

} // namespace qm
