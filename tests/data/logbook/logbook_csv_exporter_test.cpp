/*
 * Checks the CSV text of an exported logbook, both as a whole and field by field. Four sample
 * flights cover rounding, quoting, leading formula signs and text beyond ASCII, and their export
 * must equal a committed file byte for byte. Changing a sample value or the format therefore means
 * changing that file too. The empty logbook and the escaping rules are tested without it.
 */
#include "data/logbook/logbook_csv_exporter.h"

#include "support/time_zone_override.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace qm;

namespace {

const QString header = QStringLiteral(
    "Date,Aircraft Tail,Aircraft Type,From,To,Route,Total Time,PIC,Night,Actual Instrument,Approaches,"
    "Day Landings,Night Landings,Night Full-Stop Landings,Remarks\r\n");

LogbookEntry entry(QDate date, const char* tail, const char* type, const char* from, const char* to, double total)
{
    LogbookEntry e;
    // The id comes from the day alone, so two entries on one date would share it; the samples use
    // different dates.
    e.id = QStringLiteral("local_%1").arg(date.toJulianDay());
    e.date = date;
    e.aircraftTailNumber = QString::fromUtf8(tail);
    e.aircraftType = QString::fromUtf8(type);
    e.departure = QString::fromUtf8(from);
    e.destination = QString::fromUtf8(to);
    e.totalTime = total;
    return e;
}

std::vector<LogbookEntry> fixtureLogbook()
{
    // 1.25 is exact in binary, so it is a true tie at one decimal, unlike 0.35 below.
    LogbookEntry plain = entry(QDate(2024, 3, 5), "N123AB", "C172", "KPAO", "KSQL", 1.25);
    plain.landingsDay = 1;

    LogbookEntry formula = entry(QDate(2024, 12, 31), "N45", "PA-28-181", "KSQL", "KMRY", 2.0);
    formula.route = QStringLiteral("-");
    formula.picTime = 2.0;
    formula.nightTime = 0.5;
    formula.actualInstrumentTime = 0.35; // just below 0.35 in binary: 0.3
    formula.instrumentApproaches = 2;
    formula.landingsNight = 3;
    formula.landingsNightFullStop = 3;
    formula.remarks = QStringLiteral("=SUM(A1,A2)");

    LogbookEntry quoted = entry(QDate(2025, 1, 2), "N1", "Cessna 172 \"Skyhawk\"", "KMRY", "KPAO", 1.0);
    quoted.route = QStringLiteral("KMRY SNS KPAO");
    quoted.picTime = 1.04;
    quoted.actualInstrumentTime = 1.2;
    quoted.instrumentApproaches = 1;
    quoted.landingsDay = 2;
    quoted.remarks = QStringLiteral("Gusty; \"go around\" at 200 ft\nSecond line");

    LogbookEntry unicode = entry(QDate(2025, 1, 3), "@N2", "C150", "KPAO", "KPAO", 0.05);
    unicode.picTime = 0.05;
    unicode.landingsDay = 3;
    unicode.remarks = QStringLiteral("Überflug Zürich ✈");
    return {plain, formula, quoted, unicode};
}

QByteArray fixtureBytes(const char* name)
{
    QFile file(QStringLiteral(QM_TEST_FIXTURES "/logbook/") + QLatin1String(name));
    // ASSERT_TRUE cannot be used in a function that returns a value. If opening fails, the bytes
    // are empty and the comparison fails as well.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

} // namespace

TEST(LogbookCsvExporterTest, ExportMatchesTheCommittedFileByteForByte)
{
    // The date column is the flight's calendar day wherever the export is made.
    for (const char* zone : {"UTC0", "PST8PDT,M3.2.0,M11.1.0", "<+14>-14"}) {
        SCOPED_TRACE(zone);
        // POSIX zone strings count westwards, so "<+14>-14" is 14 hours ahead of UTC. The override
        // lasts for one pass of the loop.
        test::TimeZoneOverride tz(zone);
        EXPECT_EQ(LogbookCsvExporter::buildCsv(fixtureLogbook()).toUtf8(), fixtureBytes("logbook_export.csv"));
    }
}

TEST(LogbookCsvExporterTest, NoEntriesGivesTheHeaderOnly)
{
    // U+FEFF is the byte order mark, written even when there are no entries.
    EXPECT_EQ(LogbookCsvExporter::buildCsv({}), QChar(0xFEFF) + header);
}

TEST(LogbookCsvExporterTest, FieldEscaping)
{
    // The apostrophe is added before the quotes, so it lands inside them: "=SUM(A1,A2)" is guarded
    // for its "=" and then quoted for its comma. Only the first character calls for it, so "a=b"
    // stays as it is.
    const std::pair<QString, QString> cases[] = {
        {"", ""},
        {"KPAO", "KPAO"},
        {"-", "'-"},
        {"+1", "'+1"},
        {"@home", "'@home"},
        {"=1+1", "'=1+1"},
        {"\tindent", "'\tindent"},
        {"\rx", "\"'\rx\""},
        {"a=b", "a=b"},
        {"=SUM(A1,A2)", "\"'=SUM(A1,A2)\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"one\ntwo", "\"one\ntwo\""},
        {"a,b", "\"a,b\""},
    };
    for (const auto& [field, written] : cases) {
        EXPECT_EQ(LogbookCsvExporter::escapeField(field), written) << field.toStdString();
    }
}
