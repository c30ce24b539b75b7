#include "domain/flight_detection/pending_flight.h"

#include "core/utils/iso_date_time.h"

namespace qm {

QString PendingFlight::routeString() const
{
    const QString dash = QStringLiteral("---");
    return departureAirportId.value_or(dash) + QStringLiteral(" → ") + destinationAirportId.value_or(dash);
}

QString PendingFlight::flightTimeFormatted() const
{
    const qint64 minutes = totalFlightTimeMinutes();
    const qint64 h = minutes / 60;
    const qint64 m = minutes % 60;
    if (h == 0) {
        return QString::number(m) + QStringLiteral("m");
    }
    return QStringLiteral("%1h%2m").arg(h).arg(m, 2, 10, QLatin1Char('0'));
}

QString PendingFlight::dateFormatted() const
{
    const QDate d = departureTime.date();
    return QStringLiteral("%1/%2/%3").arg(d.month()).arg(d.day()).arg(d.year());
}

QJsonObject PendingFlight::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("departureTime"), IsoDateTime::format(departureTime));
    json.insert(QStringLiteral("landingTime"), IsoDateTime::format(landingTime));
    const auto optional = [&json](const char* key, const std::optional<QString>& value) {
        if (value) {
            json.insert(QString::fromLatin1(key), *value);
        }
    };
    optional("departureAirportId", departureAirportId);
    optional("departureAirportName", departureAirportName);
    optional("destinationAirportId", destinationAirportId);
    optional("destinationAirportName", destinationAirportName);
    json.insert(QStringLiteral("totalFlightTimeMinutes"), totalFlightTimeMinutes());
    optional("flightPlanId", flightPlanId);
    optional("aircraftId", aircraftId);
    json.insert(QStringLiteral("source"), enumName(source));
    json.insert(QStringLiteral("status"), enumName(status));
    json.insert(QStringLiteral("createdAt"), IsoDateTime::format(createdAt));
    return json;
}

PendingFlightSource PendingFlight::sourceFromName(const QString& name)
{
    return enumFromStored<PendingFlightSource>(name).value_or(PendingFlightSource::gpsAutoDetect);
}

PendingFlightStatus PendingFlight::statusFromName(const QString& name)
{
    return enumFromStored<PendingFlightStatus>(name).value_or(PendingFlightStatus::pending);
}

} // namespace qm
