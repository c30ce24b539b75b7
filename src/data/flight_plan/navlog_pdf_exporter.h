#pragma once

#include "domain/flight_plan/nav_log.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>

#include <vector>

namespace qm {

class PdfLayout;

// A navigation log as a landscape US Letter PDF (28-point margins): the title line, the times
// row with the winds used, the leg table with its totals row, and the fuel summary. A leg list
// too long for one page carries on over the next with the table's header repeated. It writes no
// file; callers share the bytes through ShareService as "quillmarsh_navlog_" + sanitised title +
// ".pdf".
class NavLogPdfExporter {
public:
    // The PDF's bytes, made on a worker thread. windsLabel says which winds the log used ("no
    // winds", or the station, " winds - " and the validity). Throws PdfExportException when the
    // writer fails.
    static QCoro::Task<QByteArray> buildPdf(NavLog navLog, QString windsLabel);
    // The same on the calling thread.
    static QByteArray buildPdfBytes(const NavLog& navLog, const QString& windsLabel);

    // The leg table's column headers, "FROM" to "REM".
    static const std::vector<QString>& legTableHeaders();
    // "270/15" with a known direction, "L/V" with a speed alone, "--" without a wind.
    static QString windText(const NavLogLeg& leg);

private:
    static void buildHeader(PdfLayout& layout, const NavLog& navLog);
    static void buildTimesRow(PdfLayout& layout, const NavLog& navLog, const QString& windsLabel);
    static void buildLegTable(PdfLayout& layout, const NavLog& navLog);
    static void buildFuelSummary(PdfLayout& layout, const NavLog& navLog);
};

} // namespace qm
