/*
 * Keeps a copy of the flight under way in two files: a JSON object that is rewritten whole, and a
 * text file that grows by a line per point. begin empties the track and writes the session;
 * appendTrackPoint then adds lines through a handle kept open between calls, while
 * setDepartureAirport reads, extends and rewrites the session. read rebuilds the flight from both
 * files. begin and clear close the handle before they touch the track file.
 */
#include "data/flight_detection/in_flight_session_store.h"

#include "core/log/app_logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>
#include <stdexcept>

namespace qm {
namespace {

void logSessionStore(const QString& message) { AppLogger::debug(QStringLiteral("InFlightSessionStore"), message); }

// JSON text of one value (a string with its escapes, a number as JSON writes it).
QString sessionJsonValue(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        // Whole numbers are written as plain digits, so a time of 1700000000000 gets no exponent
        // or fraction. The 9e15 bound keeps the cast in range and lies just below 2^53 (about
        // 9.007e15), up to which a double holds every integer exactly.
        if (std::floor(d) == d && std::fabs(d) < 9e15) {
            return QString::number(static_cast<qint64>(d));
        }
        return TrackJson::formatNumber(d);
    }
    // A QJsonDocument holds only an array or an object at the top, so the value is wrapped in an
    // array and the two brackets are cut off again.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// The session object with its keys in the order they were first written, the rest after.
QByteArray sessionText(const QJsonObject& object)
{
    // QJsonObject returns its keys sorted, not in the order of insertion, so the wanted order has
    // to be spelled out.
    static const QStringList order = {QStringLiteral("v"), QStringLiteral("departureTime"), QStringLiteral("departureLat"),
                                      QStringLiteral("departureLng"), QStringLiteral("source"), QStringLiteral("flightId"),
                                      QStringLiteral("departureAirportId"), QStringLiteral("departureAirportName")};
    QStringList keys;
    for (const QString& key : order) {
        if (object.contains(key)) {
            keys.append(key);
        }
    }
    // Keys outside the list are kept, so a rewrite by setDepartureAirport does not drop something
    // like aircraftId from the file.
    for (const QString& key : object.keys()) {
        if (!order.contains(key)) {
            keys.append(key);
        }
    }
    QString text = QStringLiteral("{");
    for (const QString& key : keys) {
        if (text.size() > 1) {
            text += QLatin1Char(',');
        }
        text += sessionJsonValue(key) + QLatin1Char(':') + sessionJsonValue(object.value(key));
    }
    text += QLatin1Char('}');
    return text.toUtf8();
}

// QSaveFile renames its temporary file over the target in commit, so a crash leaves either the old
// session or the new one. It remembers a failed write and then lets commit return false, which
// covers the unchecked write call.
void writeSessionAtomically(const QString& path, const QByteArray& text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw std::runtime_error(file.errorString().toStdString());
    }
    file.write(text);
    if (!file.commit()) {
        throw std::runtime_error(file.errorString().toStdString());
    }
}

// A missing key and a JSON null both mean no value. Any other type throws, and in read that gives
// up the whole session, not just the field.
std::optional<QString> sessionOptionalText(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    if (!value.isString()) {
        throw std::runtime_error(std::string(key) + " is not a text");
    }
    return value.toString();
}

double sessionRequiredNumber(const QJsonObject& object, const char* key)
{
    // A missing key gives an undefined value, for which isDouble is false, so absence and a wrong
    // type end in the same throw.
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble() || !std::isfinite(value.toDouble())) {
        throw std::runtime_error(std::string(key) + " is missing or not a number");
    }
    return value.toDouble();
}

} // namespace

InFlightSessionStore::InFlightSessionStore(QString dataDirectory) : m_directory(std::move(dataDirectory)) {}

InFlightSessionStore::~InFlightSessionStore() = default;

void InFlightSessionStore::closeTrack()
{
    if (m_track) {
        m_track->close();
        m_track.reset();
    }
}

QString InFlightSessionStore::sessionPath() const { return QDir(m_directory).filePath(QString::fromLatin1(sessionFileName)); }
QString InFlightSessionStore::trackPath() const { return QDir(m_directory).filePath(QString::fromLatin1(trackFileName)); }

// The empty path is ruled out first because QDir would take it as the working directory. A missing
// folder is created; a path that exists but is no folder counts as unavailable.
bool InFlightSessionStore::available()
{
    const QFileInfo info(m_directory);
    if (!m_directory.isEmpty() && ((info.exists() && info.isDir()) || (!info.exists() && QDir().mkpath(m_directory)))) {
        return true;
    }
    // Logged once per store, as this check runs again for every recorded point.
    if (!m_unavailableLogged) {
        m_unavailableLogged = true;
        logSessionStore(QStringLiteral("unavailable (no data folder at ") + m_directory + QStringLiteral(")"));
    }
    return false;
}

void InFlightSessionStore::begin(const QString& flightId, const QDateTime& departureTime, const QString& source, double departureLat,
                                 double departureLng)
{
    if (!available()) {
        return;
    }
    // Drops the handle left from an earlier flight, so the next appendTrackPoint opens the emptied
    // file anew.
    closeTrack();
    try {
        QFile track(trackPath());
        // A crash after this step leaves the old session over an empty track; the opposite order
        // could leave the new session over the old points.
        if (!track.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            throw std::runtime_error(track.errorString().toStdString());
        }
        track.close();
        QJsonObject session;
        session.insert(QStringLiteral("v"), 1);
        session.insert(QStringLiteral("departureTime"), static_cast<double>(departureTime.toMSecsSinceEpoch()));
        session.insert(QStringLiteral("departureLat"), departureLat);
        session.insert(QStringLiteral("departureLng"), departureLng);
        session.insert(QStringLiteral("source"), source);
        session.insert(QStringLiteral("flightId"), flightId);
        writeSessionAtomically(sessionPath(), sessionText(session));
    } catch (const std::exception& e) {
        logSessionStore(QStringLiteral("begin failed: ") + QString::fromUtf8(e.what()));
    }
}

void InFlightSessionStore::setDepartureAirport(const QString& airportId, const QString& airportName)
{
    if (!available() || !QFileInfo::exists(sessionPath())) {
        return;
    }
    try {
        QFile file(sessionPath());
        if (!file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error(file.errorString().toStdString());
        }
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        // Closed before the rewrite, since an open handle can make the rename over this file fail
        // on Windows.
        file.close();
        // Broken JSON gives a null document, so this one test catches parse errors as well as a
        // top-level array.
        if (!doc.isObject()) {
            throw std::runtime_error("the session file is not a JSON object");
        }
        QJsonObject session = doc.object();
        session.insert(QStringLiteral("departureAirportId"), airportId);
        session.insert(QStringLiteral("departureAirportName"), airportName);
        writeSessionAtomically(sessionPath(), sessionText(session));
    } catch (const std::exception& e) {
        logSessionStore(QStringLiteral("airport backfill failed: ") + QString::fromUtf8(e.what()));
    }
}

void InFlightSessionStore::appendTrackPoint(const RecordedPoint& point)
{
    if (!available()) {
        return;
    }
    // Opens the file at the first point and again if it was deleted meanwhile: on Unix, writes to
    // a deleted but open file succeed and are lost when the handle closes.
    if (!m_track || !m_track->isOpen() || !QFileInfo::exists(trackPath())) {
        closeTrack();
        m_track = std::make_unique<QFile>(trackPath());
        if (!m_track->open(QIODevice::WriteOnly | QIODevice::Append)) {
            logSessionStore(QStringLiteral("track append failed: ") + m_track->errorString());
            m_track.reset();
            return;
        }
    }
    QFile& file = *m_track;
    QString line = TrackJson::encode({point});
    // encode gives "[[…]]"; one point per line is "[…]".
    line = line.mid(1, line.size() - 2) + QLatin1Char('\n');
    const QByteArray bytes = line.toUtf8();
    // flush passes Qt's buffer to the operating system, so the line outlives a crash of this
    // process. After a failure the handle is dropped and the next point tries a new one; the
    // failed point is not repeated.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        logSessionStore(QStringLiteral("track append failed: ") + file.errorString());
        closeTrack();
    }
}

// The session decides whether there is a result: one bad required field there yields none, while a
// missing or unopenable track file still yields the departure facts with no points.
std::optional<RecoveredInFlightSession> InFlightSessionStore::read()
{
    if (!available() || !QFileInfo::exists(sessionPath())) {
        return std::nullopt;
    }
    try {
        QFile file(sessionPath());
        if (!file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error(file.errorString().toStdString());
        }
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        if (!doc.isObject()) {
            throw std::runtime_error("the session file is not a JSON object");
        }
        const QJsonObject session = doc.object();
        RecoveredInFlightSession recovered;
        const double departureMs = sessionRequiredNumber(session, "departureTime");
        // Checked before the cast, because converting a double beyond the range of qint64 is
        // undefined behaviour.
        if (std::fabs(departureMs) > kMaxTimeMs) {
            throw std::runtime_error("departureTime is out of range");
        }
        recovered.departureTime = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(departureMs)).toLocalTime();
        recovered.departureLat = sessionRequiredNumber(session, "departureLat");
        recovered.departureLng = sessionRequiredNumber(session, "departureLng");
        recovered.source = sessionOptionalText(session, "source").value_or(QStringLiteral("gpsAutoDetect"));
        recovered.flightId = sessionOptionalText(session, "flightId");
        // An empty id counts as absent, just as in clearIfFlight, so both agree on whom the file
        // belongs to.
        if (recovered.flightId && recovered.flightId->isEmpty()) {
            recovered.flightId.reset();
        }
        recovered.departureAirportId = sessionOptionalText(session, "departureAirportId");
        recovered.departureAirportName = sessionOptionalText(session, "departureAirportName");
        recovered.flightPlanId = sessionOptionalText(session, "flightPlanId");
        recovered.aircraftId = sessionOptionalText(session, "aircraftId");

        QFile track(trackPath());
        if (track.exists() && track.open(QIODevice::ReadOnly)) {
            // Each line is judged alone, so a last line cut short by a crash costs that one point
            // and the earlier ones remain.
            while (!track.atEnd()) {
                const QByteArray line = track.readLine().trimmed();
                if (line.isEmpty()) {
                    continue;
                }
                const QJsonDocument pointDoc = QJsonDocument::fromJson(line);
                if (!pointDoc.isArray()) {
                    continue;
                }
                const QJsonArray items = pointDoc.array();
                // The time sits at index 3, so four entries are the minimum; further entries are
                // kept as they are.
                if (items.size() < 4) {
                    continue;
                }
                RecordedPoint point;
                point.reserve(static_cast<std::size_t>(items.size()));
                // Must be tested before point[3] is read: if the second item is no number, the
                // loop stops with one entry in the point and index 3 would lie past its end.
                bool good = true;
                for (const QJsonValue& item : items) {
                    if (!item.isDouble() || !std::isfinite(item.toDouble())) {
                        good = false;
                        break;
                    }
                    point.push_back(item.toDouble());
                }
                // A time that is no date is as broken as a cut line.
                if (!good || std::fabs(point[3]) > kMaxTimeMs) {
                    continue;
                }
                recovered.trackPoints.push_back(std::move(point));
            }
        }
        return recovered;
    } catch (const std::exception& e) {
        logSessionStore(QStringLiteral("read failed: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

void InFlightSessionStore::clear()
{
    // Closed ahead of the folder check, so the handle is released even when nothing can be
    // deleted; Windows also refuses to delete a file that is still open.
    closeTrack();
    if (!available()) {
        return;
    }
    // With the session gone, read returns nothing, so a track file that could not be deleted is
    // not taken for a flight, and the next begin empties it.
    for (const QString& path : {sessionPath(), trackPath()}) {
        if (QFileInfo::exists(path) && !QFile::remove(path)) {
            logSessionStore(QStringLiteral("clear failed: could not delete ") + QFileInfo(path).fileName());
        }
    }
}

void InFlightSessionStore::clearIfFlight(const std::optional<QString>& flightId)
{
    if (!available()) {
        return;
    }
    // Without a session file there is no id to compare, so the code goes straight to clear, which
    // removes a track file left on its own.
    if (QFileInfo::exists(sessionPath())) {
        QFile file(sessionPath());
        std::optional<QString> stored;
        // A session that cannot be opened or parsed leaves stored empty. That matches only a call
        // without an id, so a call with an id then deletes nothing.
        if (file.open(QIODevice::ReadOnly)) {
            const QJsonObject session = QJsonDocument::fromJson(file.readAll()).object();
            const QString id = session.value(QStringLiteral("flightId")).toString();
            if (!id.isEmpty()) {
                stored = id;
            }
        }
        if (stored != flightId) {
            return;
        }
    }
    clear();
}

} // namespace qm
