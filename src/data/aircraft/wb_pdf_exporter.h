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
    static constexpr QRgb chartFrameColor = 0xFF9CA3AF;
    static constexpr QRgb envelopeFillColor = 0xFFF3F4F6;
    // The envelope drawing's size in points.
    static constexpr double chartWidth = 420;
    static constexpr double chartHeight = 220;

    // The PDF's bytes, made on a worker thread. The title is the aircraft's tail number and
    // type, "N12345 (C172S)". Throws PdfExportException when the writer fails.
    static QCoro::Task<QByteArray> buildPdf(QString title, WeightBalanceProfile profile, WeightBalanceResult result);
    // The same on the calling thread.
    static QByteArray buildPdfBytes(const QString& title, const WeightBalanceProfile& profile, const WeightBalanceResult& result);

    // "OVERWEIGHT", else "WITHIN LIMITS", else "CG OUT OF LIMITS".
    static QString verdictText(const WeightBalanceResult& result);
    // Green when within the envelope and not overweight, else red.
    static QRgb verdictColor(const WeightBalanceResult& result);

private:
    static void buildHeader(PdfLayout& layout, const QString& title, const WeightBalanceProfile& profile);
    static void buildVerdictBanner(PdfLayout& layout, const WeightBalanceResult& result);
    static void buildStationsTable(PdfLayout& layout, const WeightBalanceProfile& profile, const WeightBalanceResult& result);
    static void buildTotalsRow(PdfLayout& layout, const WeightBalanceProfile& profile, const WeightBalanceResult& result);
    static void buildEnvelopeChart(PdfLayout& layout, const WeightBalanceProfile& profile, const WeightBalanceResult& result);
};

} // namespace qm
