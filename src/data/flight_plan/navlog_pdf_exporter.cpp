#include "data/flight_plan/navlog_pdf_exporter.h"

#include "core/utils/run_in_worker.h"
#include "data/common/pdf_layout.h"
#include "domain/common/decimal_format.h"
#include "domain/common/enum_names.h"

namespace qm {
namespace {

QString navLogFixed(double value, int decimals) { return DecimalFormat::fixed(value, decimals); }

} // namespace

const std::vector<QString>& NavLogPdfExporter::legTableHeaders()
{
    static const std::vector<QString> headers = {
        QStringLiteral("FROM"), QStringLiteral("TO"),  QStringLiteral("CRS"), QStringLiteral("DIST"), QStringLiteral("ALT"),
        QStringLiteral("WIND"), QStringLiteral("TAS"), QStringLiteral("GS"),  QStringLiteral("HDG"),  QStringLiteral("ETE"),
        QStringLiteral("ETA"),  QStringLiteral("FUEL"), QStringLiteral("REM"),
    };
    return headers;
}

QString NavLogPdfExporter::windText(const NavLogLeg& leg)
{
    if (!leg.windSpeedKts) {
        return QStringLiteral("--");
    }
    if (!leg.windDirection) {
        return QStringLiteral("L/V");
    }
    return navLogFixed(*leg.windDirection, 0) + QLatin1Char('/') + navLogFixed(*leg.windSpeedKts, 0);
}

QCoro::Task<QByteArray> NavLogPdfExporter::buildPdf(NavLog navLog, QString windsLabel)
{
    // A named task: GCC 12 destroys some temporaries of a co_await expression twice.
    QCoro::Task<QByteArray> built = runInWorker([navLog = std::move(navLog), windsLabel = std::move(windsLabel)] {
        return buildPdfBytes(navLog, windsLabel);
    });
    co_return co_await std::move(built);
}

QByteArray NavLogPdfExporter::buildPdfBytes(const NavLog& navLog, const QString& windsLabel)
{
    PdfLayout layout(QPageLayout::Landscape, 28, QStringLiteral("NavLog ") + navLog.title);
    buildHeader(layout, navLog);
    layout.space(6);
    buildTimesRow(layout, navLog, windsLabel);
    layout.space(8);
    buildLegTable(layout, navLog);
    layout.space(8);
    buildFuelSummary(layout, navLog);
    return layout.finish();
}

void NavLogPdfExporter::buildHeader(PdfLayout& layout, const NavLog& navLog)
{
    layout.row({
        {QStringLiteral("NavLog"), {18, true, PdfLayout::textColor}},
        {navLog.title, {14, true, PdfLayout::textColor}, true, 12},
        {navLog.tailNumber + QStringLiteral(" (") + navLog.aircraftType + QLatin1Char(')'), {12, false, PdfLayout::secondaryColor}},
    });
}

void NavLogPdfExporter::buildTimesRow(PdfLayout& layout, const NavLog& navLog, const QString& windsLabel)
{
    layout.stats({
        {QStringLiteral("DEPART"), NavLogLeg::formatZulu(navLog.departureTime)},
        {QStringLiteral("ARRIVE"), navLog.arrivalTimeFormatted()},
        {QStringLiteral("ETE"), navLog.totalEteFormatted()},
        {QStringLiteral("DIST"), navLogFixed(navLog.totalDistanceNm(), 1) + QStringLiteral(" nm")},
        {QStringLiteral("WINDS"), windsLabel},
    });
}

void NavLogPdfExporter::buildLegTable(PdfLayout& layout, const NavLog& navLog)
{
    std::vector<PdfTableColumn> columns;
    for (const QString& header : legTableHeaders()) {
        columns.push_back({header, Qt::AlignRight | Qt::AlignVCenter});
    }
    columns[0].alignment = Qt::AlignLeft | Qt::AlignVCenter;
    columns[1].alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // Winds and times read as one token each; centred they line up under their headers.
    for (const int centred : {5, 9, 10}) {
        columns[size_t(centred)].alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    }

    std::vector<std::vector<QString>> rows;
    rows.reserve(navLog.legs.size() + 1);
    for (const auto& leg : navLog.legs) {
        rows.push_back({
            leg.fromId,
            leg.toId,
            navLogFixed(leg.trueCourse, 0),
            navLogFixed(leg.distanceNm, 1),
            QString::number(leg.altitudeFt),
            windText(leg),
            navLogFixed(leg.trueAirspeedKts, 0),
            navLogFixed(leg.groundSpeedKts, 0),
            navLogFixed(leg.heading, 0),
            leg.eteFormatted(),
            leg.etaFormatted(),
            navLogFixed(leg.legFuelGal, 1),
            navLogFixed(leg.fuelRemainingGal, 1),
        });
    }
    rows.push_back({QStringLiteral("TOTALS"), {}, {}, navLogFixed(navLog.totalDistanceNm(), 1), {}, {}, {}, {}, {},
                    navLog.totalEteFormatted(), navLog.arrivalTimeFormatted(), navLogFixed(navLog.totalFuelGal(), 1), {}});

    PdfTableStyle style;
    style.header = {8, true, PdfLayout::textColor};
    style.body = {8, false, PdfLayout::textColor};
    style.paddingHorizontal = 4;
    style.paddingVertical = 2;
    layout.table(columns, rows, style);
}

void NavLogPdfExporter::buildFuelSummary(PdfLayout& layout, const NavLog& navLog)
{
    layout.stats({
        {QStringLiteral("Trip Fuel"), navLogFixed(navLog.totalFuelGal(), 1) + QStringLiteral(" gal")},
        {QStringLiteral("Reserve ") + enumLabel(navLog.reserveType), navLogFixed(navLog.reserveFuelGal(), 1) + QStringLiteral(" gal")},
        {QStringLiteral("Total Required"), navLogFixed(navLog.totalFuelWithReserveGal(), 1) + QStringLiteral(" gal")},
    });
}

} // namespace qm
