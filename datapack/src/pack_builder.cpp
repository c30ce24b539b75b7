#include "pack_builder.h"

#include "apt_reader.h"
#include "nav_reader.h"
#include "source_lines.h"
#include "state_locator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>

namespace qm::datapack {

namespace {

// Elapsed time counts as at least 1 ms, so a very fast stage cannot divide by zero. For example,
// 1500 rows in 500 ms print as "1500 in 0.5 s (3000/s)".
QString rate(qsizetype count, const QElapsedTimer& timer)
{
    const double seconds = std::max<qint64>(1, timer.elapsed()) / 1000.0;
    return QStringLiteral("%1 in %2 s (%3/s)").arg(count).arg(seconds, 0, 'f', 1).arg(static_cast<qint64>(count / seconds));
}

} // namespace

// Only composes paths and does not check that the files exist; a missing one shows up when it is
// first opened.
PackBuilder::Sources PackBuilder::sourcePaths(const QString& sourcesDir)
{
    const QDir fg(QDir(sourcesDir).filePath(QStringLiteral("flightgear")));
    return {
        .apt = fg.filePath(QStringLiteral("Airports/apt.dat.gz")),
        .nav = fg.filePath(QStringLiteral("Navaids/nav.dat.gz")),
        .fix = fg.filePath(QStringLiteral("Navaids/fix.dat.gz")),
        .awy = fg.filePath(QStringLiteral("Navaids/awy.dat.gz")),
        .metar = fg.filePath(QStringLiteral("Airports/metar.dat.gz")),
        .states = QDir(sourcesDir).filePath(QStringLiteral("us-atlas/states-10m.json")),
        .coastline = fg.filePath(QStringLiteral("Geodata/ne_10m_coastline.shp")),
        .lakes = fg.filePath(QStringLiteral("Geodata/ne_10m_lakes.shp")),
        .rivers = fg.filePath(QStringLiteral("Geodata/ne_10m_rivers_lake_centerlines.shp")),
        .urban = fg.filePath(QStringLiteral("Geodata/ne_10m_urban_areas.shp")),
    };
}

// Needs four digits, a dot and two digits right after "data cycle ". Without a match the result is
// empty, and PackPublisher::build refuses to write aviation data under an empty cycle.
QString PackBuilder::cycleOf(const QString& copyright)
{
    static const QRegularExpression cycle(QStringLiteral("data cycle (\\d{4}\\.\\d{2})"));
    const auto m = cycle.match(copyright);
    return m.hasMatch() ? m.captured(1) : QString();
}

PackBuilder::Loaded PackBuilder::load(const Sources& sources, int malformedBound, const Progress& progress)
{
    QElapsedTimer timer;
    timer.start();
    const StateLocator states = StateLocator::load(sources.states);
    progress(QStringLiteral("states: %1 outlines").arg(states.states().size()));

    AviationAssembler::Sources read;
    // Each source gets its own RowProblems, so the bound applies to each file separately and bad
    // rows in one do not use up the allowance of another.
    RowProblems aptProblems(malformedBound);
    timer.restart();
    AptReader::Result apt = AptReader::read(sources.apt, aptProblems);
    read.airports = std::move(apt.airports);
    progress(QStringLiteral("airports: read %1 (%2)").arg(rate(read.airports.size(), timer), aptProblems.summary()));

    RowProblems navProblems(malformedBound);
    timer.restart();
    read.navaids = NavReader::read(sources.nav, navProblems);
    progress(QStringLiteral("navaids: read %1 (%2)").arg(rate(read.navaids.size(), timer), navProblems.summary()));

    RowProblems fixProblems(malformedBound);
    timer.restart();
    read.fixes = FixReader::read(sources.fix, fixProblems);
    progress(QStringLiteral("fixes: read %1 (%2)").arg(rate(read.fixes.size(), timer), fixProblems.summary()));

    RowProblems awyProblems(malformedBound);
    timer.restart();
    read.airways = AirwayReader::read(sources.awy, awyProblems);
    progress(QStringLiteral("airway segments: read %1 (%2)").arg(rate(read.airways.size(), timer), awyProblems.summary()));

    RowProblems metarProblems(malformedBound);
    // This stage has neither timer nor progress line, so problems in the station list do not
    // appear in the output.
    read.weatherStations = WeatherStationReader::read(sources.metar, metarProblems);

    // Assembly counts its own problems too, apart from those found while reading.
    RowProblems assembly(malformedBound);
    timer.restart();
    Loaded loaded;
    loaded.data = AviationAssembler::assemble(read, states, assembly);
    loaded.copyright = apt.copyright;
    // May be empty. That is not an error here, since the caller decides whether it can go on
    // without a cycle.
    loaded.cycle = cycleOf(apt.copyright);
    progress(QStringLiteral("U.S. selection: %1 airports, %2 navaids, %3 fixes, %4 airway pieces in %5 s (%6)")
                 .arg(loaded.data.airports.size())
                 .arg(loaded.data.navaids.size())
                 .arg(loaded.data.fixes.size())
                 .arg(loaded.data.airways.size())
                 .arg(timer.elapsed() / 1000.0, 0, 'f', 1)
                 .arg(assembly.summary()));
    return loaded;
}

} // namespace qm::datapack
