#pragma once

#include "domain/aircraft/weight_balance_profile.h"
#include "domain/aircraft/weight_balance_result.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QRgb>
#include <QString>

namespace qm {

class PdfLayout;

// One weight-and-balance loading as a one-page US Letter PDF (portrait, 32-point margins): the
// title line, the verdict banner, the loading table with moments, the totals, and the CG envelope
// with the computed point. It writes no file; callers share the bytes through ShareService as
// "quillmarsh_wb_" + sanitised tail number + ".pdf".
class WBPdfExporter {
public:
    static constexpr QRgb verdictGreen = 0xFF15803D;
    static constexpr QRgb verdictRed = 0xFFB91C1C;
    // A CG that could not be checked: neither a pass nor a fail.
    static constexpr QRgb verdictAmber = 0xFFB45309;
    static constexpr QRgb chartFrameColor = 0xFF9CA3AF;
    static constexpr QRgb envelopeFillColor = 0xFFF3F4F6;
    // The envelope plot's size in points, and the room beside and below it for the axes' figures.
    static constexpr double chartWidth = 420;
    static constexpr double chartHeight = 220;
    static constexpr double axisLeft = 36;
    static constexpr double axisBottom = 24;

    // The PDF's bytes, made on a worker thread. The title is the aircraft's tail number and
    // type, "N12345 (C172S)". Throws PdfExportException when the writer fails.
    static QCoro::Task<QByteArray> buildPdf(QString title, WeightBalanceProfile profile, WeightBalanceResult result);
    // The same on the calling thread.
    static QByteArray buildPdfBytes(const QString& title, const WeightBalanceProfile& profile, const WeightBalanceResult& result);

    // "OVERWEIGHT", else "CG NOT CHECKED" when the envelope encloses no area (fewer than 3
    // points, or all on one line), else "WITHIN LIMITS", else "CG OUT OF LIMITS".
    static QString verdictText(const WeightBalanceResult& result, bool envelopeChecked = true);
    // Red when overweight, amber when the CG was not checked, green when within the envelope,
    // else red.
    static QRgb verdictColor(const WeightBalanceResult& result, bool envelopeChecked = true);

private:
    static void buildHeader(PdfLayout& layout, const QString& title, const WeightBalanceProfile& profile);
    static void buildVerdictBanner(PdfLayout& layout, const WeightBalanceResult& result, bool envelopeChecked);
    static void buildStationsTable(PdfLayout& layout, const WeightBalanceProfile& profile, const WeightBalanceResult& result);
    static void buildTotalsRow(PdfLayout& layout, const WeightBalanceProfile& profile, const WeightBalanceResult& result);
    static void buildEnvelopeChart(PdfLayout& layout, const WeightBalanceProfile& profile, const WeightBalanceResult& result);
};

} // namespace qm
