#include "domain/logbook/logbook_csv_parser.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

using namespace qm;

namespace {

const QString headerWarning =
    QStringLiteral("No recognizable header row — expected columns like Date, Aircraft, From, To, Total Time");

QString fixture(const char* name)
{
    QFile file(QStringLiteral(QM_TEST_FIXTURES "/logbook/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << name;
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// A flat file with the given header and one data row.
LogbookImportResult parseRow(const QString& header, const QString& row)
{
    return LogbookCsvParser::parse(header + u'\n' + row + u'\n');
}

} // namespace

TEST(LogbookCsvParserTest, EmptyAndHeaderlessFiles)
{
    const LogbookImportResult empty = LogbookCsvParser::parse(QString());
    EXPECT_EQ(empty.format, LogbookImportFormat::unknown);
    EXPECT_EQ(empty.warnings, QStringList{QStringLiteral("File is empty")});

    const LogbookImportResult headerOnly = LogbookCsvParser::parse(QStringLiteral("Date,From,To"));
    EXPECT_EQ(headerOnly.format, LogbookImportFormat::flatCsv);
    EXPECT_TRUE(headerOnly.flights.empty());
    EXPECT_TRUE(headerOnly.warnings.isEmpty());

    QString late;
    for (int i = 0; i < 10; ++i) {
        late += QStringLiteral("note %1\n").arg(i);
    }
    const LogbookImportResult eleventh = LogbookCsvParser::parse(late + QStringLiteral("Date,From,To,Total Time\n2024-03-05,A,B,1.0\n"));
    EXPECT_EQ(eleventh.format, LogbookImportFormat::unknown);
    EXPECT_EQ(eleventh.warnings, QStringList{headerWarning});
    EXPECT_TRUE(eleventh.flights.empty());

    const LogbookImportResult semicolons = LogbookCsvParser::parse(QStringLiteral("Date;From;To;Total Time\n2024-03-05;A;B;1.0\n"));
    EXPECT_EQ(semicolons.format, LogbookImportFormat::unknown);
    EXPECT_EQ(semicolons.warnings, QStringList{headerWarning});

    const LogbookImportResult bomHeader = LogbookCsvParser::parse(QStringLiteral("\uFEFFDate,From,To,Total Time\n2024-03-05,A,B,1.0\n"));
    EXPECT_EQ(bomHeader.format, LogbookImportFormat::flatCsv);
    ASSERT_EQ(bomHeader.flights.size(), 1u);
}

TEST(LogbookCsvParserTest, TotalTimeCells)
{
    const struct {
        const char* cell;
        std::optional<double> hours;
    } cases[] = {
        {"1:30", 1.5}, {"1.5", 1.5}, {"90", 90.0}, {" 0:45 ", 0.75}, {"100:00", 100.0},
        {"0", std::nullopt}, {"", std::nullopt}, {"1:75", std::nullopt}, {"abc", std::nullopt},
        {"1:5", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt}, {"-1", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        const LogbookImportResult r = parseRow(QStringLiteral("Date,From,To,Total Time"),
                                               QStringLiteral("2024-03-05,KPAO,KSQL,\"%1\"").arg(QLatin1String(c.cell)));
        if (c.hours) {
            ASSERT_EQ(r.flights.size(), 1u);
            EXPECT_DOUBLE_EQ(r.flights[0].totalTime, *c.hours);
            EXPECT_TRUE(r.warnings.isEmpty());
        } else {
            EXPECT_TRUE(r.flights.empty());
            EXPECT_EQ(r.warnings, QStringList{QStringLiteral("Line 2: missing total time — skipped")});
            EXPECT_EQ(r.skippedRows, 1);
        }
    }
}

// Hours and counts are the numbers Qt reads from the cell, to the bit, however they are spelt:
// plain decimals of every length up to and past fifteen digits, and the spellings only Qt's
// reader takes.
TEST(LogbookCsvParserTest, NumberCellsAreReadAsQtReadsThem)
{
    QStringList cells{QStringLiteral("0"), QStringLiteral("00.50"), QStringLiteral("1."), QStringLiteral(".5"),
                      QStringLiteral("+1.5"), QStringLiteral("-0"), QStringLiteral("-0.0"), QStringLiteral("1e2"),
                      QStringLiteral("1.5e-3"), QStringLiteral("1,5"), QStringLiteral("1.2.3"), QStringLiteral("0x10"),
                      QStringLiteral("123456789012345"), QStringLiteral("1234567890123456"), QStringLiteral("0.000000000000001"),
                      QStringLiteral("9.99999999999999"), QStringLiteral("99999999999999.9"), QStringLiteral("0.1000000000000000"),
                      QStringLiteral("999999999"), QStringLiteral("-999999999"), QStringLiteral("1000000000"),
                      QStringLiteral("2147483647"), QStringLiteral("2147483648"), QStringLiteral("-2147483648"),
                      QStringLiteral("007"), QStringLiteral("-"), QStringLiteral("+"), QStringLiteral("."),
                      QStringLiteral("\u0661\u0662"), QStringLiteral(" 2.5\t")};
    std::mt19937_64 rng(7);
    for (int i = 0; i < 2000; ++i) {
        const int digits = 1 + static_cast<int>(rng() % 17);
        QString cell;
        for (int d = 0; d < digits; ++d) {
            cell += QChar(u'0' + static_cast<char16_t>(rng() % 10));
        }
        if (rng() % 4 != 0) {
            cell.insert(1 + static_cast<qsizetype>(rng() % static_cast<std::uint64_t>(digits)), u'.');
        }
        cells.append(cell);
    }
    for (const QString& cell : cells) {
        SCOPED_TRACE(cell.toStdString());
        const QStringView text = QStringView(cell).trimmed();
        bool ok = false;
        const double qtHours = text.toDouble(&ok);
        const std::optional<double> hours = LogbookCsvParser::parseHours(cell);
        ASSERT_EQ(hours.has_value(), ok && std::isfinite(qtHours));
        if (hours) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(*hours), std::bit_cast<std::uint64_t>(qtHours));
        }
        bool intOk = false;
        const int qtCount = text.toInt(&intOk, 10);
        if (intOk) {
            EXPECT_EQ(LogbookCsvParser::parseCount(cell), qtCount);
        }
    }
}

TEST(LogbookCsvParserTest, DateCells)
{
    const struct {
        const char* cell;
        QDate date;
    } cases[] = {
        {"2024-03-05", QDate(2024, 3, 5)}, {"2024/3/5", QDate(2024, 3, 5)}, {"3/5/2024", QDate(2024, 3, 5)},
        {" 12/31/2024 ", QDate(2024, 12, 31)}, {"2024-02-29", QDate(2024, 2, 29)},
        {"5.3.2024", {}}, {"24-03-05", {}}, {"13/1/2024", {}}, {"2024-3/5", {}}, {"3-5-2024", {}},
        {"2024-00-10", {}}, {"2024-01-32", {}}, {"", {}},
        // Impossible days are refused rather than rolled into the next month.
        {"2023-02-30", {}}, {"2023-02-29", {}}, {"4/31/2024", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        const LogbookImportResult r =
            parseRow(QStringLiteral("Date,From,To,Total Time"), QStringLiteral("%1,KPAO,KSQL,1.0").arg(QLatin1String(c.cell)));
        if (c.date.isValid()) {
            ASSERT_EQ(r.flights.size(), 1u);
            EXPECT_EQ(r.flights[0].date, c.date);
        } else {
            EXPECT_TRUE(r.flights.empty());
            const QString shown = QString::fromLatin1(c.cell).trimmed();
            EXPECT_EQ(r.warnings, QStringList{QStringLiteral("Line 2: unparsable date \"%1\" — skipped").arg(shown)});
            EXPECT_EQ(r.skippedRows, 1);
        }
    }
}

TEST(LogbookCsvParserTest, CountCells)
{
    EXPECT_EQ(LogbookCsvParser::parseCount(u"3"), 3);
    EXPECT_EQ(LogbookCsvParser::parseCount(u" -2 "), -2);
    EXPECT_EQ(LogbookCsvParser::parseCount(u"2.5"), 3);
    EXPECT_EQ(LogbookCsvParser::parseCount(u"-2.5"), -3);
    EXPECT_EQ(LogbookCsvParser::parseCount(u"2.4"), 2);
    EXPECT_EQ(LogbookCsvParser::parseCount(u""), std::nullopt);
    EXPECT_EQ(LogbookCsvParser::parseCount(u"two"), std::nullopt);
    EXPECT_EQ(LogbookCsvParser::parseCount(u"1e12"), std::nullopt);
}

TEST(LogbookCsvParserTest, Landings)
{
    const QString header = QStringLiteral(
        "Date,Total Time,Day Landings,Night Landings,Day Landings Full Stop,Night Landings Full Stop,Landings");
    const struct {
        const char* row;
        int day, night, fullStop;
        std::optional<int> nightFullStop;
    } cases[] = {
        {"2024-03-05,1.0,,1,,,4", 3, 1, 4, std::nullopt},
        {"2024-03-05,1.0,,,2,1,", 2, 1, 3, 1},
        {"2024-03-05,1.0,2.5,,,,", 3, 0, 3, std::nullopt},
        {"2024-03-05,1.0,,3,,,2", 0, 3, 3, std::nullopt},
        {"2024-03-05,1.0,1,,,2,", 1, 2, 2, 2},
        {"2024-03-05,1.0,,,,,", 0, 0, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const LogbookImportResult r = parseRow(header, QString::fromLatin1(c.row));
        ASSERT_EQ(r.flights.size(), 1u);
        const ImportedFlight& f = r.flights[0];
        EXPECT_EQ(f.landingsDay, c.day);
        EXPECT_EQ(f.landingsNight, c.night);
        EXPECT_EQ(f.landingsFullStop, c.fullStop);
        EXPECT_EQ(f.landingsNightFullStop, c.nightFullStop);
    }
}

TEST(LogbookCsvParserTest, FlatRowFields)
{
    const LogbookImportResult r = LogbookCsvParser::parse(QStringLiteral(
        "Flight Date,Tail Number,Make-Model,Origin,Destination,Route,Duration,PIC,SIC,Night,Solo,XC,Actual IMC,Hood,Dual_Recd,Instrument Approaches,Holds,Notes\r\n"
        "\r\n"
        "2024-03-05, n123ab ,C172, kpao ,ksql,  ,1.5,1.5,,0.2,,1.5,0.3,0.1,,2,1,  \r\n"));
    ASSERT_EQ(r.flights.size(), 1u);
    const ImportedFlight& f = r.flights[0];
    EXPECT_EQ(f.aircraftTailNumber, "N123AB");
    EXPECT_EQ(f.aircraftType, "C172");
    EXPECT_EQ(f.departure, "KPAO");
    EXPECT_EQ(f.destination, "KSQL");
    EXPECT_EQ(f.route, std::nullopt);
    EXPECT_EQ(f.remarks, std::nullopt);
    EXPECT_EQ(f.picTime, 1.5);
    EXPECT_EQ(f.sicTime, std::nullopt);
    EXPECT_EQ(f.nightTime, 0.2);
    EXPECT_EQ(f.crossCountryTime, 1.5);
    EXPECT_EQ(f.actualInstrumentTime, 0.3);
    EXPECT_EQ(f.simulatedInstrumentTime, 0.1);
    EXPECT_EQ(f.instrumentApproaches, 2);
    EXPECT_EQ(f.holds, 1);
    EXPECT_TRUE(f.isIfr);
    EXPECT_TRUE(f.isCrossCountry);
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join(u'\n').toStdString();
}

TEST(LogbookCsvParserTest, QuotedFieldsAndLineNumbers)
{
    const LogbookImportResult r = LogbookCsvParser::parse(QStringLiteral(
        "Date,From,To,Total Time,Remarks\n"
        "2024-03-05,KPAO,KSQL,1.0,\"He said \"\"cleared\"\", then\nwe left\"\n"
        "bad,KPAO,KSQL,1.0,\n"
        "2024-03-06,KSQL,KPAO,1.0,\"unterminated, rest kept\n2024-03-07"));
    ASSERT_EQ(r.flights.size(), 2u);
    EXPECT_EQ(r.flights[0].remarks, QStringLiteral("He said \"cleared\", then\nwe left"));
    EXPECT_EQ(r.flights[1].remarks, QStringLiteral("unterminated, rest kept\n2024-03-07"));
    // Line numbers count records, so the quoted line break does not move them.
    EXPECT_EQ(r.warnings, QStringList{QStringLiteral("Line 3: unparsable date \"bad\" — skipped")});
}

TEST(LogbookCsvParserTest, CarriageReturnsAndTrailingDelimiters)
{
    const LogbookImportResult r = LogbookCsvParser::parse(QStringLiteral(
        "Date,Tail,From,To,Total Time,Remarks\r\n"
        "2024-03-05,N1\r23,A,B,1.0,\r\"quoted after CR\"\r\n"
        "2024-03-06,N2,A,B,1.0,"));
    ASSERT_EQ(r.flights.size(), 2u);
    EXPECT_EQ(r.flights[0].aircraftTailNumber, "N123");
    EXPECT_EQ(r.flights[0].remarks, QStringLiteral("quoted after CR"));
    EXPECT_EQ(r.flights[1].remarks, std::nullopt);
    EXPECT_TRUE(r.warnings.isEmpty());
}

TEST(LogbookCsvParserTest, RepeatedCellsKeepTheirColumnRules)
{
    // The same text under a column that is upper-cased and one that is kept as written.
    const LogbookImportResult r = LogbookCsvParser::parse(QStringLiteral(
        "Date,Tail,Type,From,To,Route,Total Time\n"
        "2024-03-05,pa28,pa28,kpao,kpao,kpao,1.0\n"
        "2024-03-06,pa28,pa28,kpao,ksql,kpao,1.0\n"));
    ASSERT_EQ(r.flights.size(), 2u);
    for (const ImportedFlight& f : r.flights) {
        EXPECT_EQ(f.aircraftTailNumber, "PA28");
        EXPECT_EQ(f.aircraftType, "pa28");
        EXPECT_EQ(f.departure, "KPAO");
        EXPECT_EQ(f.route, QStringLiteral("kpao"));
    }
    EXPECT_EQ(r.flights[1].destination, "KSQL");
}

TEST(LogbookCsvParserTest, TabSeparatedFileKeepsCommasInFields)
{
    const LogbookImportResult r = LogbookCsvParser::parse(QStringLiteral(
        "Date\tFrom\tTo\tTotal Time\tRemarks\n"
        "2024-03-05\tKPAO\tKSQL\t1.0\tpattern work, three landings, gusty\n"
        "2024-03-06\tKSQL\tKPAO\t1.1\ta, b, c, d, e, f, g\n"));
    ASSERT_EQ(r.flights.size(), 2u);
    EXPECT_EQ(r.flights[0].remarks, QStringLiteral("pattern work, three landings, gusty"));
    EXPECT_EQ(r.flights[1].totalTime, 1.1);
}

TEST(LogbookCsvParserTest, ForeFlightExportWithApproachColumns)
{
    const LogbookImportResult r = LogbookCsvParser::parse(fixture("foreflight_approaches.csv"));
    EXPECT_EQ(r.format, LogbookImportFormat::foreFlight);
    ASSERT_EQ(r.flights.size(), 2u);

    const ImportedFlight& first = r.flights[0];
    EXPECT_EQ(first.date, QDate(2024, 3, 5));
    EXPECT_EQ(first.aircraftTailNumber, "N12345");
    EXPECT_EQ(first.aircraftType, "Cessna 172S"); // make and model from the aircraft table
    EXPECT_EQ(first.departure, "KPAO");
    EXPECT_EQ(first.instrumentApproaches, 2);     // ILS 28R and RNAV 10, no approaches column
    EXPECT_EQ(first.holds, 1);
    EXPECT_EQ(first.landingsDay, 1);
    EXPECT_EQ(first.landingsFullStop, 1);
    EXPECT_TRUE(first.isIfr);
    EXPECT_EQ(first.remarks, QStringLiteral("Practice approaches, hood off at DA"));

    const ImportedFlight& second = r.flights[1];
    EXPECT_EQ(second.aircraftType, "PA28");
    EXPECT_DOUBLE_EQ(second.totalTime, 1.75);
    EXPECT_EQ(second.route, QStringLiteral("KSQL SNS KMRY"));
    EXPECT_EQ(second.landingsDay, 1);
    EXPECT_EQ(second.landingsNight, 2);
    EXPECT_EQ(second.landingsFullStop, 3);
    EXPECT_EQ(second.landingsNightFullStop, 2);
    EXPECT_EQ(second.instrumentApproaches, 0);
    EXPECT_TRUE(second.isCrossCountry);

    EXPECT_EQ(r.warnings, QStringList{QStringLiteral("Line 14: unparsable date \"2023-02-30\" — skipped")});
    EXPECT_EQ(r.skippedRows, 1);
}

TEST(LogbookCsvParserTest, ForeFlightLayoutEdges)
{
    const LogbookImportResult noFlights = LogbookCsvParser::parse(QStringLiteral(
        "ForeFlight Logbook Import\nAircraft Table\nAircraftID,TypeCode\nN1,C172\n"));
    EXPECT_EQ(noFlights.format, LogbookImportFormat::foreFlight);
    EXPECT_TRUE(noFlights.flights.empty());
    EXPECT_EQ(noFlights.warnings, QStringList{QStringLiteral("No Flights Table header found")});

    // An approaches column wins over the approach columns; rows after a later table marker are
    // not flights.
    const LogbookImportResult counted = LogbookCsvParser::parse(QStringLiteral(
        "Flights Table\n"
        "Date,AircraftID,From,To,TotalTime,Approaches,Approach1\n"
        "2024-03-05,N1,A,B,1.0,3,ILS\n"
        "2024-03-06,N1,A,B,1.0,,ILS\n"
        "Aircraft Table\n"
        "2024-03-07,N1,A,B,1.0,,\n"));
    ASSERT_EQ(counted.flights.size(), 2u);
    EXPECT_EQ(counted.flights[0].instrumentApproaches, 3);
    EXPECT_EQ(counted.flights[1].instrumentApproaches, 1);
    EXPECT_TRUE(counted.warnings.isEmpty());
}
