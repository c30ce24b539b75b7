/*
 * Checks the GPX text built from a recorded track, given as a JSON array of points in the order
 * latitude, longitude, altitude in feet and time in epoch milliseconds. A table of tracks pins the
 * output for single points and the inputs that give no document, and a second test covers escaping
 * in the name. The last test reads a whole document back as XML, compares its structure and then
 * hands it to xmllint as a separate judge.
 */
#include "data/logbook/track_gpx_exporter.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QXmlStreamReader>

namespace qm {
namespace {

TEST(TrackGpxExporter, WritesEachPointAsTheGoodOnesSay)
{
    struct Case {
        const char* track;
        const char* line; // the first trkpt line, or "" for no document
    };
    // 1000 ft becomes 304.8 m, and a fraction of a millisecond is cut off: 1714572187250.9 ends in
    // .250Z. A time of 0 yields no time element, while an altitude of 0 still yields an ele.
    const Case cases[] = {
        {"[[47.0,-122.5,1000.0,1714572187250.9]]",
         R"(      <trkpt lat="47.0" lon="-122.5"><ele>304.8</ele><time>2024-05-01T14:03:07.250Z</time></trkpt>)"},
        {"[[47.1,8.25,0.0,0.0]]", R"(      <trkpt lat="47.1" lon="8.25"><ele>0.0</ele></trkpt>)"},
        // A schema decimal has no exponent.
        {"[[1e-7,2]]", R"(      <trkpt lat="0.0000001" lon="2.0"></trkpt>)"},
        {"[[5,\"x\"],[1],\"no\",[6,7,8]]", R"(      <trkpt lat="6.0" lon="7.0"><ele>2.4</ele></trkpt>)"},
        {"[[91,0],[0,181]]", ""},
        {"[]", ""},
        {"{\"a\":1}", ""},
        {"not json", ""},
    };
    // In the mixed track the first three entries are dropped (a text longitude, a lone number, a
    // string), so [6,7,8] is the first point written, its 8 ft as 2.4 m. When no entry survives,
    // as with latitude 91 and longitude 181, there is no document at all.
    for (const Case& c : cases) {
        const std::optional<QString> gpx = TrackGpxExporter::buildGpx(QString::fromUtf8(c.track), QStringLiteral("T"));
        if (QByteArray(c.line).isEmpty()) {
            EXPECT_FALSE(gpx.has_value()) << c.track;
            continue;
        }
        ASSERT_TRUE(gpx.has_value()) << c.track;
        const QStringList lines = gpx->split(QLatin1Char('\n'));
        // Index 5 follows the XML declaration, gpx, trk, name and trkseg lines; the size check
        // keeps the access in range.
        ASSERT_GT(lines.size(), 5);
        EXPECT_EQ(lines[5], QString::fromUtf8(c.line)) << c.track;
    }
    EXPECT_FALSE(TrackGpxExporter::buildGpx(std::nullopt, QStringLiteral("T")).has_value());
}

TEST(TrackGpxExporter, EscapesTheName)
{
    const QString gpx = *TrackGpxExporter::buildGpx(QStringLiteral("[[1,2]]"), QStringLiteral("K&R -> <\"it's\">"));
    EXPECT_TRUE(gpx.contains(QStringLiteral("    <name>K&amp;R -&gt; &lt;&quot;it's&quot;&gt;</name>\n")));
}

// The document is well-formed XML and has the GPX 1.1 shape: the root with its namespace, version
// and creator, then trk > name, trkseg > trkpt (lat and lon in range) > ele?, time?, in this order.
TEST(TrackGpxExporter, DocumentsHaveTheGpxOnePointOneStructureAndPassXmllint)
{
    // The third point has neither altitude nor time, and the fourth lies on the -180 limit with a
    // time of 0, so the optional children are present in some points and absent in others.
    const QString track = QStringLiteral("[[37.4611,-122.115,0.0,1714572000000.0],[37.5,-122.2,1500.0,1714572005000.0],"
                                         "[-33.86,151.2],[0.0,-180.0,10.0,0.0]]");
    const QString gpx = *TrackGpxExporter::buildGpx(track, QStringLiteral("KPAO -> KSQL & back"));
    EXPECT_TRUE(gpx.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"Quillmarsh\" "
                                              "xmlns=\"http://www.topografix.com/GPX/1/1\">\n")));

    QXmlStreamReader xml(gpx);
    QStringList path;
    QStringList order;
    int points = 0;
    // atEnd also turns true on a parse error, so malformed output ends the loop and shows up in
    // the hasError check below.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            EXPECT_EQ(xml.namespaceUri(), QStringLiteral("http://www.topografix.com/GPX/1/1"));
            path.append(xml.name().toString());
            order.append(path.join(QLatin1Char('/')));
            if (xml.name() == QStringLiteral("gpx")) {
                EXPECT_EQ(xml.attributes().value(QStringLiteral("version")), QStringLiteral("1.1"));
                EXPECT_EQ(xml.attributes().value(QStringLiteral("creator")), QStringLiteral("Quillmarsh"));
            }
            if (xml.name() == QStringLiteral("trkpt")) {
                ++points;
                bool latOk = false, lonOk = false;
                const double lat = xml.attributes().value(QStringLiteral("lat")).toDouble(&latOk);
                const double lon = xml.attributes().value(QStringLiteral("lon")).toDouble(&lonOk);
                EXPECT_TRUE(latOk && lonOk && lat >= -90 && lat <= 90 && lon >= -180 && lon <= 180);
            }
        } else if (xml.isEndElement()) {
            path.removeLast();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(points, 4);
    // Keeping the first sighting of each path folds the repeated points into one sequence; the
    // first point has both ele and time, so both appear in it.
    QStringList seen;
    for (const QString& p : order) {
        if (!seen.contains(p)) {
            seen.append(p);
        }
    }
    EXPECT_EQ(seen, (QStringList{"gpx", "gpx/trk", "gpx/trk/name", "gpx/trk/trkseg", "gpx/trk/trkseg/trkpt",
                                 "gpx/trk/trkseg/trkpt/ele", "gpx/trk/trkseg/trkpt/time"}));
    // This matches a point only if ele comes before time and nothing else stands between the tags,
    // so four matches mean that all four points comply.
    const QRegularExpression childOrder(QStringLiteral("<trkpt [^>]*>(<ele>[^<]*</ele>)?(<time>[^<]*</time>)?</trkpt>"));
    EXPECT_EQ(gpx.count(childOrder), 4);

    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    ASSERT_FALSE(xmllint.isEmpty()) << "xmllint (libxml2-utils) is installed by scripts/common.sh";
    test::TempDir dir;
    const QString gpxPath = dir.path() + QStringLiteral("/track.gpx");
    QFile file(gpxPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(gpx.toUtf8());
    // Closing flushes the data; xmllint is another process and sees only what has reached the
    // file.
    file.close();
    QProcess lint;
    lint.start(xmllint, {QStringLiteral("--noout"), gpxPath});
    ASSERT_TRUE(lint.waitForFinished(30'000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
}

} // namespace
} // namespace qm
