#pragma once

#include "core/utils/clock.h"
#include "domain/weather/cloud_vis_grid.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <stdexcept>

class QNetworkAccessManager;

namespace qm {

class AuthenticatedHttpClient;

// The point query failed; the message says how, in plain words.
class CloudVisGridException : public std::runtime_error {
public:
    explicit CloudVisGridException(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// Asks the weather API for the ceiling and visibility at one point ("/cloud-vis-grid/point"),
// for when no grid of the hour is held.
class CloudVisGridService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kConnectTimeoutMs = 10'000;
    static constexpr qint64 kReceiveTimeoutMs = 30'000;

    CloudVisGridService(QString apiHost, AuthenticatedHttpClient& tokens, Clock& clock, QObject* parent = nullptr);

    // Throws CloudVisGridException.
    QCoro::Task<CloudVisPointValues> getPoint(int hour, double latitude, double longitude);

private:
    QString m_baseUrl;
    AuthenticatedHttpClient* m_tokens;
    Clock* m_clock;
    QNetworkAccessManager* m_network;
};

} // namespace qm
