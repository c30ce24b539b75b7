#pragma once

#include "core/utils/clock.h"
#include "data/weather/weather_service_exception.h"
#include "domain/common/record_list.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>
#include <vector>

class QNetworkAccessManager;

namespace qm {

class AuthenticatedHttpClient;
struct HttpResponse;

// The transport of the weather API: authenticated GETs below its base URL, retried twice (after
// 300 and 600 ms) when no connection could be made and once with a fresh token after a 401, and
// the envelope {"success", "data", "error"} of every answer. Its log lines are the weather
// service's, under that name. See WeatherService for how each kind of failure reaches a caller.
class WeatherApiClient : public QObject {
    Q_OBJECT
public:
    using QueryItems = QList<QPair<QString, QString>>;

    static constexpr qint64 kConnectTimeoutMs = 10'000;
    static constexpr qint64 kReceiveTimeoutMs = 30'000;
    static constexpr int kMaxConnectRetries = 2;
    // The n-th connect retry waits n times this.
    static constexpr qint64 kConnectRetryStepMs = 300;

    // How one lenient operation names itself and treats a rejected token.
    struct Operation {
        // "WeatherService.getMetars": the start of its log lines.
        QString name;
        // "METAR fetch": the start of its exception messages.
        QString what;
        // False for the NOTAM operations, which answer a rejection with the empty answer.
        bool passOnRejection = true;
        // METARs and TAFs also take a single object as a list of one.
        bool singleObjectAsList = false;
    };

    // baseUrl is the API's root ("https://api.example.com/api/v1").
    WeatherApiClient(QString baseUrl, AuthenticatedHttpClient& tokens, Clock& clock, QObject* parent = nullptr);
    ~WeatherApiClient() override;

    const QString& baseUrl() const { return m_baseUrl; }

    // The records of a list, each read by read(const QJsonObject&); empty for the empty answer. A
    // record that cannot be read is left out and logged as an error.
    template <typename T, typename Read>
    QCoro::Task<std::vector<T>> list(Operation operation, QString path, QueryItems query, Read read)
    {
        auto fetching = fetchList(operation, std::move(path), std::move(query));
        const QJsonArray items = co_await std::move(fetching);
        co_return readRecords<T>(items, read, operation.name);
    }
    // The "data" of a lenient operation: nothing for the empty answer (a transport failure other
    // than a rejection that passes on, or a 2xx other than 200). Throws HttpClientException for a
    // rejection that passes on, WeatherServiceException for an unusable answer, logged.
    QCoro::Task<std::optional<QJsonValue>> fetchData(Operation operation, QString path, QueryItems query);
    // The records array of a list operation, empty for the empty answer.
    QCoro::Task<QJsonArray> fetchList(Operation operation, QString path, QueryItems query);
    // What parse(data) makes of the "data" of a strict operation, which throws every failure:
    // HttpClientException for the transport, WeatherServiceException for another status than 200
    // or an unusable answer (each logged as a warning; a rejection as "unauthorized" when asked).
    template <typename Parse>
    auto strict(QString operationName, QString what, QString path, QueryItems query, Parse parse,
        bool rejectionAsUnauthorized = false) -> QCoro::Task<decltype(parse(QJsonValue()))>
    {
        auto fetching = fetchStrict(operationName, what, std::move(path), std::move(query), rejectionAsUnauthorized);
        const QJsonValue data = co_await std::move(fetching);
        try {
            co_return parse(data);
        } catch (const WeatherServiceException& e) {
            warnFailure(operationName, e);
            throw;
        }
    }

    // The records that could be read; each one that could not is logged as an error.
    template <typename T, typename Read>
    static std::vector<T> readRecords(const QJsonArray& items, Read&& read, const QString& operationName)
    {
        RecordList<T> list = readJsonRecords<T>(items, std::forward<Read>(read));
        logRecordErrors(list.errors, operationName);
        return std::move(list.records);
    }
    // Every record, or WeatherServiceException("<what> failed: record n: ...") for the first that
    // cannot be read.
    template <typename T, typename Read>
    static std::vector<T> readAllRecords(const QJsonArray& items, Read&& read, const QString& what)
    {
        RecordList<T> list = readJsonRecords<T>(items, std::forward<Read>(read));
        if (list.hasErrors()) {
            throw WeatherServiceException(what + QStringLiteral(" failed: ") + list.errors.front().message);
        }
        return std::move(list.records);
    }
    // WeatherServiceException("<what> failed: malformed response: "data" is not <expected>").
    [[noreturn]] static void malformedData(const QString& what, const QString& expected);
    static void debug(const QString& line);
    static void logError(const QString& operationName, const WeatherServiceException& e);

private:
    static void logRecordErrors(const std::vector<RecordError>& errors, const QString& operationName);
    static void warnFailure(const QString& operationName, const WeatherServiceException& e);
    // The 2xx answer of an authenticated GET, after the connect retries and the retry with a fresh
    // token on a 401. Throws HttpClientException.
    QCoro::Task<HttpResponse> get(QString path, QueryItems query);
    // One run: attempts with connect retries. Throws HttpClientException.
    QCoro::Task<HttpResponse> run(QString path, QueryItems query);
    // The "data" of a 200 answer with a successful envelope, for the strict operations.
    QCoro::Task<QJsonValue> fetchStrict(QString operationName, QString what, QString path, QueryItems query,
        bool rejectionAsUnauthorized);

    QString m_baseUrl;
    AuthenticatedHttpClient* m_tokens;
    Clock* m_clock;
    QNetworkAccessManager* m_network;
};

} // namespace qm
