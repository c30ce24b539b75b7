/*
 * Builds the logbook's CSV text in memory: a byte order mark, a header record, then one record for
 * each entry in the order given. Header and entries both go through appendRecord, which escapes
 * each field on its own before joining, so a comma or line break inside a field cannot shift the
 * columns.
 */
#include "data/logbook/logbook_csv_exporter.h"

#include "core/utils/output_text.h"
#include "domain/common/decimal_format.h"
#include "domain/logbook/flight_date.h"

#include <QStringList>

namespace qm {

namespace {

const QString lineEnd = QStringLiteral("\r\n");

void appendRecord(QString& out, const QStringList& fields)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            out += u',';
        }
        out += LogbookCsvExporter::escapeField(fields[i]);
    }
    out += lineEnd;
}

// An unset time leaves the field empty, which keeps it apart from a recorded zero.
QString hours(const std::optional<double>& value)
{
    return value ? DecimalFormat::oneDecimal(*value) : QString();
}

} // namespace

QString LogbookCsvExporter::buildCsv(const std::vector<LogbookEntry>& entries)
{
    QString out;
    out.reserve(static_cast<qsizetype>(128 + entries.size() * 96));
    // Encoded as UTF-8, this mark lets spreadsheet programs recognise the encoding. It stands
    // outside the first field, so escapeField never sees it.
    out += QChar(0xFEFF);
    appendRecord(out, {QStringLiteral("Date"), QStringLiteral("Aircraft Tail"), QStringLiteral("Aircraft Type"),
                       QStringLiteral("From"), QStringLiteral("To"), QStringLiteral("Route"),
                       QStringLiteral("Total Time"), QStringLiteral("PIC"), QStringLiteral("Night"),
                       QStringLiteral("Actual Instrument"), QStringLiteral("Approaches"),
                       QStringLiteral("Day Landings"), QStringLiteral("Night Landings"),
                       QStringLiteral("Night Full-Stop Landings"), QStringLiteral("Remarks")});
    for (const LogbookEntry& e : entries) {
        // Values match the header's 15 columns by position alone; a change to one list needs the
        // same change in the other.
        appendRecord(out, {FlightDate::isoText(e.date), e.aircraftTailNumber, e.aircraftType, e.departure,
                           e.destination, e.route.value_or(QString()), DecimalFormat::oneDecimal(e.totalTime),
                           hours(e.picTime), hours(e.nightTime), hours(e.actualInstrumentTime),
                           QString::number(e.instrumentApproaches), QString::number(e.landingsDay),
                           QString::number(e.landingsNight), QString::number(e.landingsNightFullStop),
                           e.remarks.value_or(QString())});
    }
    return out;
}

QString LogbookCsvExporter::escapeField(const QString& field)
{
    QString out = OutputText::clean(field);
    if (!out.isEmpty()) {
        // Spreadsheets may run a field starting with one of these as a formula; the apostrophe
        // makes it text. The test looks at the cleaned text, the one written out.
        const QChar first = out.front();
        if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r') {
            out.prepend(u'\'');
        }
    }
    if (out.contains(u'"') || out.contains(u',') || out.contains(u'\n') || out.contains(u'\r')) {
        // Inner quotes are doubled before the outer pair goes on, or that pair would be doubled
        // too: =A,"B" ends as "'=A,""B""".
        out.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        out = u'"' + out + u'"';
    }
    return out;
}

} // namespace qm
