/*
 * Tests of a store that keeps one flight being recorded in two files: a session file holding a
 * JSON object and a track file holding one JSON array per line. Some tests write the files by hand
 * and check what read() makes of them; others call the store and check the bytes on disk. begin()
 * starts a flight by emptying the track and writing the session, later calls add points or an
 * airport, and the clear calls remove both files. The fixture gives each test its own folder, so
 * no flight carries over from one test to the next.
 */
#include "data/flight_detection/in_flight_session_store.h"

#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace qm {
namespace {

// 2024-05-01 14:00 UTC. The session texts below hold the same instant as 1714572000000, so the two
// must change together.
const QDateTime kStoreDeparture = QDateTime::fromMSecsSinceEpoch(1'714'572'000'000, Qt::UTC);

class InFlightSessionStoreTest : public ::testing::Test {
protected:
    // ASSERT_TRUE needs a void function and leaves only this helper, so a failed open marks the
    // test as failed but lets it run on. The file is flushed and closed when the QFile goes out of
    // scope, before the caller reads it back.
    void writeTrack(const QByteArray& text)
    {
        QFile file(m_store.trackPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // Gives empty bytes when the file cannot be opened, so a missing session shows up as a failed
    // comparison.
    QByteArray sessionText()
    {
        QFile file(m_store.sessionPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool anyFile() const { return QFileInfo::exists(m_store.sessionPath()) || QFileInfo::exists(m_store.trackPath()); }

    // Must stay above m_store: members are built in this order, and the store takes its path from
    // here. Destruction runs the other way, so the store goes before its folder.
    test::TempDir m_dir;
    InFlightSessionStore m_store{m_dir.path()};
};

TEST_F(InFlightSessionStoreTest, TrackLinesAreKeptOnlyWhenWhole)
{
    // read() needs a session file as well as a track, so begin() writes one first; writeTrack()
    // then replaces the track it left.
    m_store.begin(QStringLiteral("id-1"), kStoreDeparture, QStringLiteral("gpsAutoDetect"), 37.46, -122.11);
    struct Case {
        const char* line;
        std::optional<std::vector<double>> kept;
    };
    // A line is kept when it is an array of numbers, at least four of them, whose fourth is a
    // usable time in milliseconds. Three elements are too few, while a fifth is kept along with
    // the rest. Of these eleven lines the first three survive.
    const Case cases[] = {
        {"[37.1,-122.1,1000.0,1714572000000.0]", std::vector<double>{37.1, -122.1, 1000.0, 1714572000000.0}},
        {"  [37.2, -122.2, 0, 1714572005000]  ", std::vector<double>{37.2, -122.2, 0.0, 1714572005000.0}},
        {"[37.3,-122.3,10.0,1714572010000.0,7.0]", std::vector<double>{37.3, -122.3, 10.0, 1714572010000.0, 7.0}},
        {"[37.4,-122.4,10.0]", std::nullopt},
        {"[37.5,\"x\",10.0,1714572015000.0]", std::nullopt},
        {"[37.6,-122.6,10.0,1e300]", std::nullopt},  // no date
        {"[37.7,-122.7,10.0,-9e15]", std::nullopt},  // no date
        {"[37.8,-122.8,10.0,1e999]", std::nullopt},  // not finite
        {"{\"lat\":1}", std::nullopt},
        {"", std::nullopt},
        {"[37.9,-122.9,10.0,17145720", std::nullopt}, // cut short by a crash
    };
    // The lines go into one file instead of a file each, so the test also shows that a bad line is
    // skipped without ending the read or disturbing the order of the good ones.
    QByteArray text;
    std::vector<std::vector<double>> expected;
    for (const Case& c : cases) {
        text += QByteArray(c.line) + '\n';
        if (c.kept) {
            expected.push_back(*c.kept);
        }
    }
    text.chop(1); // the last line has no line end: it was cut
    writeTrack(text);
    const std::optional<RecoveredInFlightSession> session = m_store.read();
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(session->trackPoints, expected);
    EXPECT_EQ(session->flightId, QStringLiteral("id-1"));
    EXPECT_EQ(session->source, QStringLiteral("gpsAutoDetect"));
    EXPECT_EQ(session->departureTime, kStoreDeparture);
}

TEST_F(InFlightSessionStoreTest, SessionFilesReadAsTheirKeysSay)
{
    struct Case {
        const char* json;
        bool reads;
        QString source;
        std::optional<QString> id;
    };
    // Only some keys may be absent: without source the session reads as gpsAutoDetect, and without
    // flightId the id stays empty. A missing latitude, a departure time given as text or a cut
    // object fails the whole read. A wrong type fails it even for aircraftId, which the first case
    // shows may be left out.
    const Case cases[] = {
        {R"({"v":1,"departureTime":1714572000000,"departureLat":37.4,"departureLng":-122.1})", true, "gpsAutoDetect", std::nullopt},
        {R"({"v":1,"departureTime":1714572000000,"departureLat":37.4,"departureLng":-122.1,"source":"manual","flightId":"a"})", true,
         "manual", QStringLiteral("a")},
        {R"({"v":1,"departureTime":1714572000000,"departureLng":-122.1})", false, {}, std::nullopt},
        {R"({"v":1,"departureTime":"soon","departureLat":37.4,"departureLng":-122.1})", false, {}, std::nullopt},
        {R"({"v":1,"departureTime":1714572000000,"departureLat":37.4,"departureLng":-122.1,"aircraftId":5})", false, {}, std::nullopt},
        {R"({"v":1,"departureTime":17145)", false, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        QFile session(m_store.sessionPath());
        ASSERT_TRUE(session.open(QIODevice::WriteOnly | QIODevice::Truncate));
        session.write(c.json);
        session.close();
        // With no track file the session still reads, with zero points.
        QFile::remove(m_store.trackPath());
        // Made anew for each case, so a message logged by an earlier case cannot satisfy the check
        // below.
        test::LogCapture log;
        const std::optional<RecoveredInFlightSession> read = m_store.read();
        EXPECT_EQ(read.has_value(), c.reads) << c.json;
        if (read) {
            EXPECT_EQ(read->source, c.source);
            EXPECT_EQ(read->flightId, c.id);
            EXPECT_TRUE(read->trackPoints.empty());
        } else {
            EXPECT_TRUE(log.contains(QStringLiteral("InFlightSessionStore: read failed: "))) << c.json;
        }
    }
}

TEST_F(InFlightSessionStoreTest, BeginEmptiesTheTrackBeforeTheSessionIsWrittenWhole)
{
    // A point left by an earlier flight, 1000 seconds before this departure. If begin() kept it,
    // it would be recovered as part of the new flight.
    writeTrack("[1.0,2.0,3.0,1714571000000.0]\n");
    m_store.begin(QStringLiteral("fresh"), kStoreDeparture, QStringLiteral("manual"), 37.46, -122.11);
    // Compares the exact text, so key order counts. QJsonObject would sort the keys and put
    // departureLat first, whereas here v leads.
    EXPECT_EQ(sessionText(), QByteArray(R"({"v":1,"departureTime":1714572000000,"departureLat":37.46,"departureLng":-122.11,)"
                                        R"("source":"manual","flightId":"fresh"})"));
    EXPECT_TRUE(m_store.read()->trackPoints.empty());
    m_store.appendTrackPoint({37.46, -122.11, 0.0, 1714572000000.0});
    m_store.setDepartureAirport(QStringLiteral("KPAO"), QStringLiteral("Palo Alto"));
    // The airport keys follow flightId, and the keys written by begin() stay in place.
    EXPECT_TRUE(sessionText().endsWith(R"("flightId":"fresh","departureAirportId":"KPAO","departureAirportName":"Palo Alto"})"));
    QFile track(m_store.trackPath());
    ASSERT_TRUE(track.open(QIODevice::ReadOnly));
    // Whole numbers keep a decimal part, as in 0.0, and the point ends with a line feed. Setting
    // the airport after the append left the track as it was.
    EXPECT_EQ(track.readAll(), QByteArray("[37.46,-122.11,0.0,1714572000000.0]\n"));
    // No temporary file is left beside them.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(InFlightSessionStoreTest, OperationsReachTheFilesInCallOrder)
{
    m_store.begin(QStringLiteral("x"), kStoreDeparture, QStringLiteral("gpsAutoDetect"), 1.0, 2.0);
    m_store.appendTrackPoint({1.0, 2.0, 0.0, 1714572000000.0});
    // If the append took effect after this call, the track file would be back and the next check
    // would fail.
    m_store.clear();
    EXPECT_FALSE(anyFile());
    // An airport that arrives after the flight ended writes nothing.
    m_store.setDepartureAirport(QStringLiteral("KPAO"), QStringLiteral("Palo Alto"));
    EXPECT_FALSE(anyFile());

    m_store.begin(QStringLiteral("y"), kStoreDeparture, QStringLiteral("gpsAutoDetect"), 1.0, 2.0);
    m_store.appendTrackPoint({1.0, 2.0, 0.0, 1714572000000.0});
    // The point just appended is already visible to read(). The count of one also shows that
    // nothing of flight x came back.
    EXPECT_EQ(m_store.read()->trackPoints.size(), 1u);
    // Clearing for another flight leaves this one's files.
    m_store.clearIfFlight(QStringLiteral("x"));
    EXPECT_TRUE(anyFile());
    m_store.clearIfFlight(QStringLiteral("y"));
    EXPECT_FALSE(anyFile());
}

TEST_F(InFlightSessionStoreTest, AnUnavailableFolderDoesNothingAndLogsOnce)
{
    // A plain file stands where the folder should be, so no file can be created below it.
    const QString notAFolder = QDir(m_dir.path()).filePath(QStringLiteral("plain_file"));
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    InFlightSessionStore store(notAFolder);
    test::LogCapture log;
    store.begin(QStringLiteral("z"), kStoreDeparture, QStringLiteral("gpsAutoDetect"), 1.0, 2.0);
    store.appendTrackPoint({1.0, 2.0, 0.0, 1.0});
    store.setDepartureAirport(QStringLiteral("A"), QStringLiteral("B"));
    EXPECT_FALSE(store.read().has_value());
    store.clear();
    // Five calls met the missing folder, read() among them, yet the message appears once and not
    // once per call.
    EXPECT_EQ(log.count(QStringLiteral("InFlightSessionStore: unavailable")), 1);
}

} // namespace
} // namespace qm
