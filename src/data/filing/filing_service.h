#pragma once

#include "domain/procedures/suggested_route.h"

#include "core/utils/clock.h"
#include "domain/filing/icao_flight_plan.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <stdexcept>

namespace qm {

class AuthenticatedHttpClient;

// What the flight service returns for an accepted plan; every later action on it needs both.
struct FilingHandle {
    QString flightIdentifier;
    QString versionStamp;
    bool operator==(const FilingHandle&) const = default;
};

// The one failure of the filing API. The detail is shown to the pilot as it is; the status is
// set only when the detail came from a server answer.
class FilingException : public std::runtime_error {
public:
    // A detail longer than kMaxDetailChars is cut there and ends in "…": the server's text is shown
    // whole in a dialog, and a hostile one can run to millions of characters.
    explicit FilingException(const QString& detail, std::optional<int> statusCode = std::nullopt)
        : FilingException(statusCode, boundedDetail(detail))
    {
    }
    static constexpr qsizetype kMaxDetailChars = 2000;
    static QString boundedDetail(const QString& detail);
    const QString& detail() const { return m_detail; }
    std::optional<int> statusCode() const { return m_statusCode; }

private:
    FilingException(std::optional<int> statusCode, const QString& bounded)
        : std::runtime_error(bounded.toStdString()), m_detail(bounded), m_statusCode(statusCode)
    {
    }
    QString m_detail;
    std::optional<int> m_statusCode;
};

// The app's client of the filing API under "/api/v1/filing/" on the weather API host: files ICAO
// plans with the flight service, reads, cancels, closes and activates them, fetches the route
// briefing and its PDF, and searches known routes. It keeps nothing between calls: every call
// makes its own network access and asks the token provider for the bearer, so callers make one
// where they need it. Every failure is a FilingException.
class FilingService {
public:
    static constexpr qint64 kConnectTimeoutMs = 8'000;
    static constexpr qint64 kSendTimeoutMs = 20'000;
    static constexpr qint64 kReceiveTimeoutMs = 20'000;
    static constexpr qint64 kBriefingReceiveTimeoutMs = 120'000;

    static inline const QString kSignInText = QStringLiteral("Sign in to file flight plans");
    static inline const QString kUnreachableText = QStringLiteral("Flight Service is unreachable — check your connection and try again");

    FilingService(QString weatherApiHost, AuthenticatedHttpClient& tokens, Clock& clock);

    QCoro::Task<FilingHandle> file(LmfsFields fields) const;
    // The flight service's current view of the plan; an empty object for an empty answer.
    QCoro::Task<QJsonObject> retrievePlan(QString flightIdentifier) const;
    QCoro::Task<void> cancel(FilingHandle handle) const;
    QCoro::Task<void> close(FilingHandle handle) const;
    QCoro::Task<void> activate(FilingHandle handle, QDateTime actualDeparture) const;
    QCoro::Task<QJsonObject> routeBriefing(LmfsFields fields) const;
    QCoro::Task<QByteArray> routeBriefingPdf(LmfsFields fields) const;
    QCoro::Task<QJsonObject> routeSearch(QString departure, QString destination) const;

    // "YYYY-MM-DDTHH:MM:SS.mmmZ" of the time in UTC.
    static QString utcInstant(const QDateTime& time);

private:
    QCoro::Task<QByteArray> send(QByteArray method, QString path, LmfsFields form, LmfsFields query, qint64 receiveTimeoutMs,
                                 bool pdf) const;
    QCoro::Task<void> lifecycle(FilingHandle handle, QString action, LmfsFields extra) const;

    QString m_host;
    AuthenticatedHttpClient* m_tokens;
    Clock* m_clock;
};

// The flight service's route suggestions for a pair, for the route advisor: the route search's
// answer as suggestions, and an empty list on any failure (the advisor keeps its local ones).
QCoro::Task<QList<SuggestedRoute>> flightServiceSuggestions(FilingService service, QString departure, QString destination);

} // namespace qm
