#pragma once

#include "core/utils/clock.h"
#include "core/utils/lat_lng_bounds.h"
#include "domain/weather/wind_grid.h"
#include "domain/weather/wind_level.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <stdexcept>

class QNetworkAccessManager;

namespace qm {

class AuthenticatedHttpClient;

// Fetching or reading a wind grid failed; the message says how.
class WindGridException : public std::runtime_error {
public:
    explicit WindGridException(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// Fetches the wind grid of a level and forecast hour over a box ("/wind-grid"), one attempt;
// the JSON is read on a worker. Keeps no state beyond its connection.
class WindGridService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kConnectTimeoutMs = 10'000;
    static constexpr qint64 kReceiveTimeoutMs = 30'000;

    WindGridService(QString apiHost, AuthenticatedHttpClient& tokens, Clock& clock, QObject* parent = nullptr);

    // Throws WindGridException, or WindGridTypeError for a value of the wrong type.
    QCoro::Task<WindGrid> getWindGrid(int hour, WindLevel level, LatLngBounds box);

    // The body as a grid; the same failures as getWindGrid. Safe on any thread.
    static WindGrid readBody(const QByteArray& body);

private:
    QString m_baseUrl;
    AuthenticatedHttpClient* m_tokens;
    Clock* m_clock;
    QNetworkAccessManager* m_network;
};

} // namespace qm
