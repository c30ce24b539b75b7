/*
 * Builds the data host's folder in a staging folder beside it and swaps it in by renaming, so the
 * served pack is replaced whole. Each part (aviation data, charts, base tiles) has a stamp, a hash
 * over its inputs and settings, which pack.json stores. A part whose stamp still matches is linked
 * over from the previous pack and the others are rebuilt; if all match, the run ends early.
 * Sources are parsed only when a rebuild needs them. Failures are thrown, and the order of
 * hashing, staging and swapping keeps the previous pack available for recovery.
 */
#include "pack_publisher.h"

#include "aviation_database_writer.h"
#include "chart_set_builder.h"
#include "source_lines.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTimeZone>

#include <zlib.h>

#include <filesystem>

namespace qm::datapack {

namespace {

// Raised when a part's output changes for the same inputs: a rebuild of that part follows.
constexpr const char* kAviationPartVersion = "aviation-2";
constexpr const char* kChartsPartVersion = "charts-9";
constexpr const char* kBasePartVersion = "base-5";

// Creates missing parent folders first. QSaveFile writes to a temporary file and renames it on
// commit, so a failed write leaves no half-written file under the final name.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw SourceError(QStringLiteral("Cannot write ") + path);
    }
}

void writeJson(const QString& path, const QJsonObject& json) { writeFile(path, QJsonDocument(json).toJson(QJsonDocument::Indented)); }

// A missing or unparsable file gives an empty object rather than an error. For pack.json that
// means no previous stamps, so the parts asked for are built afresh. At most 1 MiB is read.
QJsonObject readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(file.read(1 << 20)).object();
}

// The line break between parts keeps their borders in the hash: "ab", "c" and "a", "bc" give
// different stamps. Order counts as well, so reordering a caller's list forces a rebuild.
QString stamp(const QStringList& parts)
{
    return QString::fromLatin1(QCryptographicHash::hash(parts.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Hard links (or copies where links fail) every file of `from` into `to`.
void carryOver(const QString& from, const QString& to)
{
    // Collects link failures only, for instance on a file system without hard links, and leads to
    // the copy below. The other calls are made without it and throw. A linked file shares its
    // contents with the previous pack, so carried files must not be edited in place; deleting the
    // old pack later removes just one of the two names.
    std::error_code error;
    const std::filesystem::path source(QFile::encodeName(from).toStdString());
    const std::filesystem::path target(QFile::encodeName(to).toStdString());
    for (const auto& entry : std::filesystem::recursive_directory_iterator(source)) {
        const auto relative = std::filesystem::relative(entry.path(), source);
        if (entry.is_directory()) {
            std::filesystem::create_directories(target / relative);
            continue;
        }
        std::filesystem::create_directories((target / relative).parent_path());
        std::filesystem::create_hard_link(entry.path(), target / relative, error);
        if (error) {
            std::filesystem::copy_file(entry.path(), target / relative, std::filesystem::copy_options::overwrite_existing);
        }
    }
}

QString isoUtc(const QDateTime& t) { return t.toUTC().toString(Qt::ISODate); }

} // namespace

// Streams the file in blocks of 1 MiB at compression level 6, so memory use does not grow with the
// size of the database.
void PackPublisher::gzipFile(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        throw SourceError(QStringLiteral("Cannot read ") + source);
    }
    gzFile out = gzopen(QFile::encodeName(target).constData(), "wb6");
    if (!out) {
        throw SourceError(QStringLiteral("Cannot write ") + target);
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    bool ok = true;
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        // A read error is noted rather than thrown at once, because the gzip handle still has to
        // be closed below.
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) {
            break;
        }
        // The cast loses nothing, as n is at most the buffer size of 1048576. A short count means
        // the write failed.
        if (gzwrite(out, buffer.constData(), static_cast<unsigned>(n)) != n) {
            ok = false;
            break;
        }
    }
    // gzclose stands first so that it runs even after an earlier failure. It also flushes the last
    // compressed data, so its result decides whether the file is complete. A partial target is
    // removed before the throw.
    if (gzclose(out) != Z_OK || !ok) {
        QFile::remove(target);
        throw SourceError(QStringLiteral("Cannot gzip ") + source);
    }
}

// Feeds the open file to the hash in a stream, so large charts are not loaded whole. Gives
// lower-case hex.
QString PackPublisher::sha256Of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw SourceError(QStringLiteral("Cannot read ") + path);
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) {
        throw SourceError(QStringLiteral("Cannot read ") + path);
    }
    return QString::fromLatin1(hash.result().toHex());
}

// Size and hash are taken from the file as it is now, so call this only once the file is finished
// and closed.
QJsonObject PackPublisher::fileEntry(const QString& path)
{
    return {{QStringLiteral("filename"), QFileInfo(path).fileName()},
        {QStringLiteral("size_bytes"), QFileInfo(path).size()},
        {QStringLiteral("sha256"), sha256Of(path)}};
}

std::pair<QDateTime, QDateTime> PackPublisher::cycleDates(const QString& cycle)
{
    // AIRAC cycles are 28 days from 1301 = 10 January 2013; "2013.10" is the year's tenth.
    const QStringList parts = cycle.split(QLatin1Char('.'));
    const int year = parts.value(0).toInt();
    const int number = parts.value(1).toInt();
    QDate first(2013, 1, 10);
    // Steps forward to the first cycle that starts in the wanted year. For 2014, thirteen steps
    // (364 days) lead from 10 January 2013 to 9 January 2014.
    while (first.year() < year) {
        first = first.addDays(28);
    }
    // Handles years before 2013 and stops at the earliest start still inside the year. For 2013
    // the step back would land on 13 December 2012, so nothing moves; for 2012 it ends at 12
    // January 2012.
    while (first.addDays(-28).year() >= year) {
        first = first.addDays(-28);
    }
    // "2013.10" lies nine periods, or 252 days, after 10 January: it starts on 19 September 2013
    // and expires on 17 October. A missing number reads as 0 and counts as the first cycle.
    const QDate effective = first.addDays(28 * (std::max(number, 1) - 1));
    const QDateTime start(effective, QTime(9, 1), Qt::UTC);
    return {start, start.addDays(28)};
}

void PackPublisher::build(const PackOptions& options, const PackBuilder::Progress& progress)
{
    QElapsedTimer total;
    total.start();
    const PackBuilder::Sources sources = PackBuilder::sourcePaths(options.sourcesDir);
    const QString root = QDir(options.outputDir).absolutePath();
    // Staging and the set-aside pack are siblings of the root, so the final swap can be done with
    // renames instead of copying.
    const QString staging = root + QStringLiteral("_tmp");
    const QString old = root + QStringLiteral("_old");
    // A swap interrupted between its two renames left the whole previous pack in "_old".
    if (!QFileInfo::exists(root) && QFileInfo::exists(old)) {
        QDir().rename(old, root);
    }
    // Must come after the recovery above, which may need this folder as the last complete pack.
    // Staging left by a failed run is dropped, so no stale files get into the new pack.
    QDir(old).removeRecursively();
    QDir(staging).removeRecursively();

    QElapsedTimer timer;
    timer.start();
    QHash<QString, QString> hashes;
    std::vector<std::pair<const char*, QString>> inputs{{"apt", sources.apt}, {"nav", sources.nav}, {"fix", sources.fix},
        {"awy", sources.awy}, {"metar", sources.metar}, {"states", sources.states}};
    // The map shapes are hashed only when charts are wanted, so a build without charts does not
    // need those files.
    if (options.charts) {
        inputs.insert(inputs.end(), {{"coastline", sources.coastline}, {"lakes", sources.lakes}, {"rivers", sources.rivers},
                                        {"urban", sources.urban}});
    }
    // An unreadable input throws here, before anything is staged and while the current pack is
    // still in place.
    for (const auto& [key, path] : inputs) {
        hashes.insert(QString::fromLatin1(key), sha256Of(path));
    }
    progress(QStringLiteral("inputs hashed in %1 s").arg(timer.elapsed() / 1000.0, 0, 'f', 1));

    // The bound on malformed rows is part of the stamp, so changing that setting rebuilds the
    // aviation data even when the files are the same.
    const QString aviationStamp = stamp({QString::fromLatin1(kAviationPartVersion), hashes["apt"], hashes["nav"], hashes["fix"],
        hashes["awy"], hashes["metar"], hashes["states"], QString::number(options.malformedBound)});
    const QString geography = stamp({hashes["coastline"], hashes["lakes"], hashes["rivers"], hashes["urban"], hashes["states"]});
    // Contains the aviation stamp, so new navigation data redraws the charts too. The base tiles
    // below depend only on the shapes, the states and their zoom, and can be carried over in that
    // case.
    const QString chartsStamp = options.charts
        ? stamp({QString::fromLatin1(kChartsPartVersion), aviationStamp, geography,
              QStringLiteral("%1 %2 %3 %4 %5 %6").arg(options.detailSouth).arg(options.detailNorth).arg(options.detailWest)
                  .arg(options.detailEast).arg(options.chartMaxZoom).arg(options.detailMaxZoom)})
        : QString();
    const QString baseStamp = options.charts ? stamp({QString::fromLatin1(kBasePartVersion), geography, QString::number(options.baseMaxZoom)}) : QString();

    const QJsonObject previous = readJson(QDir(root).filePath(QStringLiteral("pack.json")));
    const QJsonObject previousStamps = previous.value(QStringLiteral("stamps")).toObject();
    // Besides an equal stamp, the part's folder has to exist, so deleting "charts" by hand brings
    // it back on the next run. An empty stamp never matches.
    const auto unchanged = [&](const char* part, const QString& now) {
        return !now.isEmpty() && previousStamps.value(QString::fromLatin1(part)).toString() == now &&
            QFileInfo::exists(QDir(root).filePath(QString::fromLatin1(part)));
    };
    const bool aviationSame = unchanged("aviation-data", aviationStamp);
    // With charts switched off, both drawn parts count as unchanged, and the aviation stamp alone
    // decides whether the run stops here.
    const bool chartsSame = !options.charts || unchanged("charts", chartsStamp);
    const bool baseSame = !options.charts || unchanged("base-tiles", baseStamp);
    if (aviationSame && chartsSame && baseSame) {
        progress(QStringLiteral("nothing changed; the pack in %1 stays (%2 s)").arg(root).arg(total.elapsed() / 1000.0, 0, 'f', 1));
        return;
    }

    QDir().mkpath(staging);
    QJsonObject stamps;
    QJsonObject pack;
    // Starts from the previous pack's cycle, so a run that does not load the sources still has one
    // to write. loadOnce overwrites it.
    QString cycle = previous.value(QStringLiteral("cycle")).toString();
    const QDateTime now = QDateTime::currentDateTimeUtc();

    std::optional<PackBuilder::Loaded> loaded;
    // Parses the sources on first use and keeps the result, so aviation data and charts share one
    // load. The returned reference stays valid because loaded is not reset afterwards.
    const auto loadOnce = [&]() -> const PackBuilder::Loaded& {
        if (!loaded) {
            loaded = PackBuilder::load(sources, options.malformedBound, progress);
            cycle = loaded->cycle;
        }
        return *loaded;
    };

    const QString aviationDir = QDir(staging).filePath(QStringLiteral("aviation-data"));
    if (aviationSame) {
        carryOver(QDir(root).filePath(QStringLiteral("aviation-data")), aviationDir);
        progress(QStringLiteral("aviation data unchanged, carried over"));
    } else {
        const PackBuilder::Loaded& data = loadOnce();
        if (data.cycle.isEmpty()) {
            throw SourceError(sources.apt + QStringLiteral(": no data cycle in its header"));
        }
        // The cycle followed by the first eight hex digits of the stamp. Changed inputs within the
        // same cycle therefore get a new version and a new folder name.
        const QString version = data.cycle + QLatin1Char('.') + aviationStamp.left(8);
        const QString versionDir = QDir(aviationDir).filePath(QStringLiteral("data-v") + version);
        QDir().mkpath(versionDir);
        timer.restart();
        // The plain database sits at the top of staging only until it is compressed. It is removed
        // after that, so the pack holds just the .gz.
        const QString dbPath = QDir(staging).filePath(QStringLiteral("quillmarsh.db"));
        AviationDatabaseWriter::write(dbPath, data.data, {data.cycle, data.copyright});
        progress(QStringLiteral("quillmarsh.db: %1 MB in %2 s").arg(QFileInfo(dbPath).size() / 1048576.0, 0, 'f', 1).arg(timer.elapsed() / 1000.0, 0, 'f', 1));
        timer.restart();
        const QString gzPath = QDir(versionDir).filePath(QStringLiteral("quillmarsh.db.gz"));
        gzipFile(dbPath, gzPath);
        QFile::remove(dbPath);
        progress(QStringLiteral("quillmarsh.db.gz: %1 MB in %2 s").arg(QFileInfo(gzPath).size() / 1048576.0, 0, 'f', 1).arg(timer.elapsed() / 1000.0, 0, 'f', 1));
        const auto [effective, expiration] = cycleDates(data.cycle);
        // Written after compression because fileEntry records the size and hash of the finished
        // .gz, not of the database inside it.
        writeJson(QDir(versionDir).filePath(QStringLiteral("data-manifest.json")),
            {{QStringLiteral("version"), version}, {QStringLiteral("cycle_id"), data.cycle},
                {QStringLiteral("generated"), isoUtc(now)}, {QStringLiteral("effective_date"), isoUtc(effective)},
                {QStringLiteral("expiration_date"), isoUtc(expiration)}, {QStringLiteral("is_prerelease"), false},
                {QStringLiteral("files"), QJsonObject{{QStringLiteral("aviation_database"), fileEntry(gzPath)}}}});
        writeFile(QDir(aviationDir).filePath(QStringLiteral("LATEST_DATA_VERSION")), version.toUtf8() + '\n');
        writeJson(QDir(aviationDir).filePath(QStringLiteral("versions.json")),
            {{QStringLiteral("latest"), version},
                {QStringLiteral("versions"),
                    QJsonArray{QJsonObject{{QStringLiteral("version"), version}, {QStringLiteral("effective_date"), isoUtc(effective)},
                        {QStringLiteral("expiration_date"), isoUtc(expiration)}, {QStringLiteral("is_current"), true}}}}});
    }
    // Recorded for a carried part as well as a rebuilt one, since in both cases the files in
    // staging match this stamp.
    stamps.insert(QStringLiteral("aviation-data"), aviationStamp);

    if (options.charts) {
        const QString chartsDir = QDir(staging).filePath(QStringLiteral("charts"));
        const QString baseDir = QDir(staging).filePath(QStringLiteral("base-tiles"));
        if (chartsSame) {
            carryOver(QDir(root).filePath(QStringLiteral("charts")), chartsDir);
            progress(QStringLiteral("charts unchanged, carried over"));
        }
        if (baseSame) {
            carryOver(QDir(root).filePath(QStringLiteral("base-tiles")), baseDir);
            progress(QStringLiteral("base tiles unchanged, carried over"));
        }
        // The shapes are loaded only if at least one drawn part needs them, and both parts then
        // share the same Geography.
        if (!chartsSame || !baseSame) {
            const PackBuilder::Loaded& data = loadOnce();
            const Geography geography = Geography::load(sources, progress);
            if (!chartsSame) {
                QDir().mkpath(chartsDir);
                // The charts are versioned by build time in UTC, unlike the aviation data, so each
                // redraw gets a new version even within one cycle.
                const QString chartsVersion = now.toString(QStringLiteral("yyyyMMddHHmmss"));
                QJsonObject charts;
                for (ChartKind kind : {ChartKind::vfr, ChartKind::ifrLow, ChartKind::ifrHigh}) {
                    const QString path = QDir(chartsDir).filePath(ChartSetBuilder::fileName(kind));
                    ChartSetBuilder::buildChart(kind, data.data, geography, options, data.cycle, path, progress);
                    // Has to follow buildChart, since the entry is computed from the file on disk.
                    charts.insert(ChartSetBuilder::key(kind), fileEntry(path));
                }
                writeFile(QDir(chartsDir).filePath(QStringLiteral("LATEST_CHARTS_VERSION")), chartsVersion.toUtf8() + '\n');
                writeJson(QDir(chartsDir).filePath(QStringLiteral("charts-manifest.json")),
                    {{QStringLiteral("version"), chartsVersion}, {QStringLiteral("generated"), isoUtc(now)},
                        {QStringLiteral("effective_date"), isoUtc(cycleDates(data.cycle).first)}, {QStringLiteral("charts"), charts}});
            }
            if (!baseSame) {
                ChartSetBuilder::buildBaseTiles(geography, options, baseDir, progress);
            }
        }
        // Stored only when charts are on. A pack built without them has no such stamps, so the
        // next run with charts builds both parts.
        stamps.insert(QStringLiteral("charts"), chartsStamp);
        stamps.insert(QStringLiteral("base-tiles"), baseStamp);
    }

    pack.insert(QStringLiteral("builder"), QStringLiteral("quillmarsh-datapack"));
    pack.insert(QStringLiteral("cycle"), cycle);
    pack.insert(QStringLiteral("notice"), QStringLiteral("Data cycle %1 from public sources: not current, not for navigation").arg(cycle));
    pack.insert(QStringLiteral("licence"), QStringLiteral("Navigation data: GNU GPL v2 or later (X-Plane format data as packaged by Debian). "
                                                          "Natural Earth: public domain. us-atlas: U.S. Census Bureau, ISC licence."));
    // Tells which data sets the pack offers; the drawn ones follow the charts option.
    pack.insert(QStringLiteral("sets"), QJsonObject{{QStringLiteral("aviation_database"), true},
                                            {QStringLiteral("vfr_sectionals"), options.charts},
                                            {QStringLiteral("ifr_low"), options.charts},
                                            {QStringLiteral("ifr_high"), options.charts},
                                            {QStringLiteral("base_tiles"), options.charts},
                                            {QStringLiteral("airspace"), false},
                                            {QStringLiteral("obstacles"), false},
                                            {QStringLiteral("procedures"), false},
                                            {QStringLiteral("plates"), false},
                                            {QStringLiteral("fbo"), false},
                                            {QStringLiteral("aircraft_registry"), false},
                                            {QStringLiteral("terrain"), false}});
    pack.insert(QStringLiteral("stamps"), stamps);
    // Written last and inside staging, so the stamps reach the root in the same rename as the
    // files they describe.
    writeJson(QDir(staging).filePath(QStringLiteral("pack.json")), pack);

    // The swap: the previous pack moves aside whole, the new one takes its name.
    if (QFileInfo::exists(root) && !QDir().rename(root, old)) {
        throw SourceError(QStringLiteral("Cannot move the previous pack aside: ") + root);
    }
    // If this second rename fails, the previous pack is moved back before the throw. Staging stays
    // behind and is cleared at the start of the next run.
    if (!QDir().rename(staging, root)) {
        QDir().rename(old, root);
        throw SourceError(QStringLiteral("Cannot move the new pack into place: ") + root);
    }
    // Done only once the new pack has its name. Until then this folder is the sole complete copy
    // of the previous pack, the one the recovery at the start relies on.
    QDir(old).removeRecursively();
    qint64 bytes = 0;
    // Adds up the whole finished pack, carried files included, so the reported size is not just
    // what this run wrote.
    for (QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        it.next();
        bytes += it.fileInfo().size();
    }
    progress(QStringLiteral("pack written to %1: %2 MB in %3 s").arg(root).arg(bytes / 1048576.0, 0, 'f', 1).arg(total.elapsed() / 1000.0, 0, 'f', 1));
}

} // namespace qm::datapack
