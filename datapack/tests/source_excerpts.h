#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Hand-written excerpts of the X-Plane files, laid out as the fetch script leaves the cache.
namespace qm::datapack::test {

inline const char* const kApt = R"(I
1000 Version - data cycle 2013.10, build 20131335, metadata AptXP1000.
1     13 1 0 KSFO San Francisco Intl
100   60.96   1   1 0.00 1 2 1 10L  37.62872250 -122.39342127    0.00  262.13 3  0 0 1 28R  37.61351918 -122.35716907    0.00  103.94 3  2 1 1
100   60.96   1   0 0.00 1 2 1 10R  37.62527727 -122.39074787    0.00    0.00 3  0 0 1 28L  37.61169441 -122.35837447    0.00  103.94 3  7 0 1
100   60.96   1   1 0.00 1 2 1 01R  37.60620279 -122.38114713  149.96    0.00 3  0 0 1 19L  37.62781186 -122.36681630    0.00    0.00 3  6 1 1
100   60.96   1   1 0.00 1 2 1 01L  37.60897310 -122.38223043  149.96    0.00 3  0 0 1 19R  37.62719258 -122.37015433    0.00    0.00 3  0 0 1
100   30.00   3   0 0.00 0 0 0 09   37.60000000 -122.38000000    0.00    0.00 0  0 0 0 27   37.60000000 -122.38000000    0.00    0.00 0  0 0 0
50 11885 ATIS
51 12295 UNICOM
52 11820 CLNC DEL
53 12180 GND
54 12050 TWR
55 13545 NORCAL APP
56 12090 NORCAL DEP
1    100 0 0 0Q3 [X] CLOSED Sonoma Valley
100   12.00   3   0 0.00 0 0 0 07   38.22300000 -122.45200000    0.00    0.00 0  0 0 0 25   38.22400000 -122.44700000    0.00    0.00 0  0 0 0
51 12290 CTAF
16     0 0 0 W55 Lake Union
101 30.48 0 16 37.70000000 -122.30000000 34 37.71000000 -122.29000000
17    20 0 0 CA99 Bay Heliport
102 H1 37.55000000 -122.25000000 90.00 15.24 15.24 2 0 0 0.25 0
100 not a runway row
1     50 0 0 SBSJ Sao Jose dos Campos
100   45.00   1   0 0.00 0 0 0 15  -23.21000000 -45.87000000    0.00    0.00 0  0 0 0 33  -23.24000000 -45.85000000    0.00    0.00 0  0 0 0
99
)";

inline const char* const kNav = R"(
810 Version - data cycle 2013.10, build 20131334, metadata NavXP810.
2  37.50000000 -122.10000000      0   368  25    0.0 PAO  PALO ALTO NDB
3  37.37472222 -121.94466667     35 11410  40   16.0 SJC  SAN JOSE VOR-DME
12  37.37471111 -121.94466667     35 11410  40    0.0 SJC  SAN JOSE VOR-DME
3 -23.24633300 -045.85416700   2120 11280 200  -20.3 SJC  SAO JOSE VOR-DME
3  37.39250000 -122.28130556   2270 11390  40   17.0 OSI  WOODSIDE VORTAC
4  37.61000000 -122.36000000     13 10955  18  298.0 ISFO KSFO 28R ILS-cat-I
13  37.70000000 -122.00000000    100 11500  40    0.0 XYZ  MOUNTAIN TACAN
3  37.1 -122.1
99
)";

inline const char* const kFix = R"(I
600 Version - data cycle 2013.10, build 20131334, metadata FixXP700.
 37.605530 -121.810280 SUNOL
 37.812172 -121.747094 ALTAM
 38.056619 -121.671831 OAKEY
 99.000000 -121.000000 BADLY
 37.812172 -121.747094 ALTAM
99
)";

inline const char* const kAwy = R"(I
640 Version - data cycle 2013.10, build 20131334, metadata AwyXP700.
ALTAM  37.812172 -121.747094 OAKEY  38.056619 -121.671831 1 050 180 V334-V392
SJC    37.374722 -121.944667 SUNOL  37.605530 -121.810280 1 040 180 V334
ALTAM  37.812172 -121.747094 SUNOL  37.605530 -121.810280 1 050 180 V334
ADRAM  35.713333  009.638611 KBIRA  34.252222  010.551389 1 075 245 V334
SUNOL  37.605530 -121.810280 OAKEY 1 050 180 V999
99
)";

inline const char* const kMetar = "# reporting stations\nKSFO\nKPAO\n";

// One "state" covering the Bay Area, in the TopoJSON layout of us-atlas (unquantized arcs).
inline const char* const kStates = R"({"type":"Topology","objects":{"states":{"type":"GeometryCollection","geometries":[
{"type":"Polygon","arcs":[[0]],"id":"06","properties":{"name":"California"}}]}},
"arcs":[[[-123.0,37.0],[-121.0,37.0],[-121.0,38.5],[-123.0,38.5],[-123.0,37.0]]]})";

inline void writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
}

// Writes the excerpts under `root` as the fetch script's cache ("flightgear/…", "us-atlas/…").
inline void writeExcerpts(const QString& root)
{
    writeText(root + "/flightgear/Airports/apt.dat.gz", kApt);
    writeText(root + "/flightgear/Navaids/nav.dat.gz", kNav);
    writeText(root + "/flightgear/Navaids/fix.dat.gz", kFix);
    writeText(root + "/flightgear/Navaids/awy.dat.gz", kAwy);
    writeText(root + "/flightgear/Airports/metar.dat.gz", kMetar);
    writeText(root + "/us-atlas/states-10m.json", kStates);
}

} // namespace qm::datapack::test
