#include "demo_pack.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <utility>

namespace qm::test {
namespace {

// X-Plane-format excerpts of the three airports of the demonstration flight, as the builder's
// source cache holds them (the builder reads plain text under the .gz names too).
const char* const kApt = R"(I
1000 Version - data cycle 2013.10, build 20131335, metadata AptXP1000.
1      7 1 0 KPAO Palo Alto
100   21.34   1   0 0.00 1 2 1 13   37.46421000 -122.11790000    0.00    0.00 2  0 0 0 31   37.45813000 -122.11051000    0.00    0.00 2  0 0 0
54 11870 TWR
53 12540 GND
1    400 1 0 KLVK Livermore Muni
100   30.48   1   0 0.00 1 2 1 07L  37.69477000 -121.82903000    0.00    0.00 2  0 0 0 25R  37.69785000 -121.80795000    0.00    0.00 2  0 0 0
54 11890 TWR
1      5 1 0 KSQL San Carlos
100   22.86   1   0 0.00 1 2 1 12   37.51462000 -122.25378000    0.00    0.00 2  0 0 0 30   37.50891000 -122.24368000    0.00    0.00 2  0 0 0
99
)";
const char* const kNav = R"(I
810 Version - data cycle 2013.10, build 20131334, metadata NavXP810.
3  37.37472222 -121.94466667     35 11410  40   16.0 SJC  SAN JOSE VOR-DME
99
)";
const char* const kFix = "I\n600 Version - data cycle 2013.10, build 20131334, metadata FixXP700.\n 37.605530 -121.810280 SUNOL\n99\n";
const char* const kAwy = "I\n640 Version - data cycle 2013.10, build 20131334, metadata AwyXP700.\n99\n";
const char* const kMetar = "# reporting stations\nKPAO\nKLVK\nKSQL\n";
const char* const kStates = R"({"type":"Topology","objects":{"states":{"type":"GeometryCollection","geometries":[
{"type":"Polygon","arcs":[[0]],"id":"06","properties":{"name":"California"}}]}},
"arcs":[[[-123.0,37.0],[-121.0,37.0],[-121.0,38.5],[-123.0,38.5],[-123.0,37.0]]]})";

bool writeSource(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

bool buildDemoPack(const QString& sources, const QString& packDir, QString* output)
{
    const std::pair<const char*, const char*> files[] = {
        {"flightgear/Airports/apt.dat.gz", kApt},   {"flightgear/Airports/metar.dat.gz", kMetar},
        {"flightgear/Navaids/nav.dat.gz", kNav},    {"flightgear/Navaids/fix.dat.gz", kFix},
        {"flightgear/Navaids/awy.dat.gz", kAwy},    {"us-atlas/states-10m.json", kStates}};
    for (const auto& [path, text] : files) {
        if (!writeSource(QDir(sources).filePath(QString::fromLatin1(path)), text)) {
            *output = QStringLiteral("cannot write %1").arg(QString::fromLatin1(path));
            return false;
        }
    }
    QProcess builder;
    builder.setProcessChannelMode(QProcess::MergedChannels);
    builder.start(QStringLiteral(QM_DATAPACK_PROGRAM),
                  {QStringLiteral("--sources"), sources, QStringLiteral("--out"), packDir, QStringLiteral("--no-charts")});
    const bool finished = builder.waitForFinished(60'000);
    *output = QString::fromLocal8Bit(builder.readAll());
    return finished && builder.exitStatus() == QProcess::NormalExit && builder.exitCode() == 0;
}

} // namespace qm::test
