/*
 * Fetches weather and NOTAM data by HTTP GET and turns the JSON envelope of each answer into typed
 * records. Control passes through layers: run sends the request and repeats connect failures, get
 * reports HTTP failures to the token client and tries once more after a 401, and the operations
 * above them open the envelope. Lenient operations answer a failed transport with nothing and drop
 * records they cannot read, while the strict ones throw. A body that breaks the envelope's form
 * throws on both paths. The service may be destroyed during a wait, so code after a co_await uses
 * local copies or checks a QPointer first.
 */
#include "data/weather/weather_service.h"

#include "core/config/endpoints.h"
#include "core/error/timeout_exception.h"
#include "core/log/app_logger.h"
#include "core/utils/number_text.h"
#include "data/auth/authenticated_http_client.h"
#include "data/auth/http_client_exception.h"
#include "data/weather/weather_service_exception.h"
#include "domain/common/record_list.h"
#include "platform/network/http_request.h"
#include "platform/network/network_exception.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <limits>

namespace qm {

// How one list operation names itself and treats a rejected token.
struct WeatherService::ListOperation {
    // "WeatherService.getMetars": the start of its log lines.
    QString name;
    // "METAR fetch": the start of its exception messages.
    QString what;
    // False for the NOTAM operations, which answer a rejection with the empty answer.
    bool passOnRejection = true;
    // METARs and TAFs also take a single object as a list of one.
    bool singleObjectAsList = false;
};

namespace {

// Named, not literal: a string literal inside a co_await expression trips GCC 12.
const QByteArray kGet = QByteArrayLiteral("GET");
// Stands between the host and the path of each operation, the radar tiles included, so those paths
// begin with a slash of their own.
const QString kBasePath = QStringLiteral("/api/v1");

// noquote() keeps qDebug from wrapping the line in quotes and escaping its characters.
void debug(const QString& line) { qDebug().noquote() << line; }

// The envelope's "error" text, or "unknown error".
QString envelopeError(const QJsonObject& envelope)
{
    return lenient_json::asText(envelope.value(QStringLiteral("error"))).value_or(QStringLiteral("unknown error"));
}

// The "data" of an envelope whose "success" is true; null when absent. Throws
// WeatherServiceException("<what> failed: ...") for a body that is not a JSON object or an
// envelope that is not successful.
QJsonValue envelopeData(const QByteArray& body, const QString& what)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        throw WeatherServiceException(what + QStringLiteral(" failed: malformed response: ") + error.errorString());
    }
    // A top-level array is valid JSON and gets past the parser, but has no "success" or "data" to
    // read, so it is refused here.
    if (!document.isObject()) {
        throw WeatherServiceException(what + QStringLiteral(" failed: malformed response: not a JSON object"));
    }
    const QJsonObject envelope = document.object();
    // Compares with the JSON value true itself: a missing "success", the number 1 and the text
    // "true" all count as failure.
    if (envelope.value(QStringLiteral("success")) != QJsonValue(true)) {
        throw WeatherServiceException(what + QStringLiteral(" failed: ") + envelopeError(envelope));
    }
    const QJsonValue data = envelope.value(QStringLiteral("data"));
    // An absent "data" becomes null, so callers need only one isNull() test for both cases.
    return data.isUndefined() ? QJsonValue() : data;
}

// Being noreturn, it can close a branch where the caller has nothing to return. For "TFR fetch"
// and "a list" the message reads: TFR fetch failed: malformed response: "data" is not a list.
[[noreturn]] void malformedData(const QString& what, const QString& expected)
{
    throw WeatherServiceException(what + QStringLiteral(" failed: malformed response: \"data\" is not ") + expected);
}

// Names the JSON type for a debug line of fetchList; nothing is decided by it.
QString kindOf(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Array:
        return QStringLiteral("List");
    case QJsonValue::Object:
        return QStringLiteral("Map");
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("Null");
    case QJsonValue::Bool:
        return QStringLiteral("bool");
    case QJsonValue::Double:
        return QStringLiteral("num");
    case QJsonValue::String:
        return QStringLiteral("String");
    }
    return QStringLiteral("unknown");
}

// The records of a list that could be read; each one that could not is logged as an error.
template <typename T, typename Read>
std::vector<T> readRecords(const QJsonArray& items, Read&& read, const QString& operationName)
{
    RecordList<T> list = readJsonRecords<T>(items, std::forward<Read>(read));
    for (const RecordError& error : list.errors) {
        AppLogger::error(QStringLiteral("WeatherService"), operationName + QStringLiteral(" error: ") + error.message);
    }
    // The explicit move matters: a plain return moves a local variable but not a member of one, so
    // the whole vector would be copied.
    return std::move(list.records);
}

// Every record, or WeatherServiceException("<what> failed: record n: ...") for the first that
// cannot be read.
template <typename T, typename Read>
std::vector<T> readAllRecords(const QJsonArray& items, Read&& read, const QString& what)
{
    RecordList<T> list = readJsonRecords<T>(items, std::forward<Read>(read));
    // One bad record gives up the good ones too, and only the first error gets into the message.
    if (list.hasErrors()) {
        throw WeatherServiceException(what + QStringLiteral(" failed: ") + list.errors.front().message);
    }
    return std::move(list.records);
}

// Joins key=value pairs with "&" after percent-encoding both sides, so that separators inside a
// value cannot split it. The pair stations and KJFK,KBOS becomes stations=KJFK%2CKBOS, and q with
// RWY 04&22 becomes q=RWY%2004%2622. An empty value is kept as "key=".
QByteArray encodeQuery(const WeatherService::QueryItems& query)
{
    QByteArray encoded;
    for (const auto& [key, value] : query) {
        if (!encoded.isEmpty()) {
            encoded += '&';
        }
        encoded += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return encoded;
}

// What run throws when the service was destroyed during one of its waits. It carries no statement
// about the server, hence the kind "other".
HttpClientException closedClient()
{
    return HttpClientException(HttpClientException::Kind::other, QStringLiteral("the weather client was closed"));
}

} // namespace

// All slashes at the end of the host are removed, so "host" and "host//" both give "host/api/v1".
// The network manager is a Qt child of this object and is deleted with it. The token client and
// the clock are only pointed to and must outlive the service and the calls still running.
WeatherService::WeatherService(QString apiHost, AuthenticatedHttpClient& tokens, Clock& clock, QObject* parent)
    : QObject(parent), m_tokens(&tokens), m_clock(&clock), m_network(new QNetworkAccessManager(this))
{
    while (apiHost.endsWith(QLatin1Char('/'))) {
        apiHost.chop(1);
    }
    m_baseUrl = apiHost + kBasePath;
}

WeatherService::WeatherService() : WeatherService(Endpoints::builtIn().weatherApiHost, AuthenticatedHttpClient::instance()) {}

WeatherService::~WeatherService() = default;

// The places {z}, {x} and {y} stay in the text for whoever loads the tiles to fill in; no request
// is made here.
QString WeatherService::getRadarTileUrl() const { return m_baseUrl + QStringLiteral("/radar/composite/{z}/{x}/{y}.png"); }

// Used for the reals in the queries and in the log line of getMetarsNearby, so the same number
// reads the same in both.
QString WeatherService::queryReal(double value) { return NumberText::formatReal(value); }

// Sends a GET until a 2xx answer arrives or the failure is final. Other statuses, network errors
// and timeouts become an HttpClientException, and only connect failures are tried again, after
// growing pauses. Path and query are taken by value because the coroutine outlives the call that
// started it.
QCoro::Task<HttpResponse> WeatherService::run(QString path, QueryItems query)
{
    // The QPointer turns null when the service is destroyed, which can happen during each wait
    // below. The other two pointers are copied because reading them through the object would then
    // be invalid.
    QPointer<WeatherService> self(this);
    AuthenticatedHttpClient* tokens = m_tokens;
    Clock* clock = m_clock;
    QUrl url(m_baseUrl + path);
    if (!query.isEmpty()) {
        // The text is percent-encoded ASCII already, so the conversion from Latin-1 loses nothing
        // and StrictMode can take it without trying to mend it.
        url.setQuery(QString::fromLatin1(encodeQuery(query)), QUrl::StrictMode);
    }
    int retries = 0;
    for (;;) {
        QNetworkRequest request(url);
        // Without a session the request goes out with no token headers instead of failing. An
        // exception from getHeaders is thrown outside the try below, so it leaves run as it is and
        // is not retried.
        if (tokens->hasAuthSession()) {
            // Asked anew for every attempt: after an eviction the next attempt gets a fresh token.
            auto asking = tokens->getHeaders();
            const QMap<QByteArray, QByteArray> headers = co_await std::move(asking);
            for (auto it = headers.begin(); it != headers.end(); ++it) {
                request.setRawHeader(it.key(), it.value());
            }
        }
        // The next step reads m_network, so the service has to be alive at this point.
        if (!self) {
            throw closedClient();
        }
        // Carries the failure out of the handlers, because the pause before the next attempt is a
        // co_await, which C++ forbids inside a catch block.
        std::optional<HttpClientException> failure;
        try {
            auto sending = sendHttpRequest(*m_network, *clock, kGet, request, QByteArray(), kConnectTimeoutMs + kReceiveTimeoutMs,
                kConnectTimeoutMs);
            HttpResponse response = co_await std::move(sending);
            // Statuses outside 200 to 299 are failures, a 304 as much as a 404 or a 500.
            if (response.status >= 200 && response.status <= 299) {
                // Goes through the local pointer: even if the service was destroyed while the
                // answer was on its way, the success is reported and the answer returned.
                tokens->notifyAuthSuccess();
                co_return response;
            }
            failure = HttpClientException::badResponse(response.status);
        } catch (const NetworkException& e) {
            failure = HttpClientException(e.noConnection() ? HttpClientException::Kind::connectionError : HttpClientException::Kind::other,
                e.message());
        } catch (const TimeoutException& e) {
            failure = HttpClientException(HttpClientException::Kind::receiveTimeout,
                QStringLiteral("network error: no answer within %1 ms").arg(e.limitMs()));
        }
        // Without the service no further attempt is possible, and the caller gets the
        // closed-client failure in place of the one just recorded.
        if (!self) {
            throw closedClient();
        }
        // retries counts the repeats already made. With a limit of 2, for example, the failure is
        // thrown after the third request, when retries has gone from 0 over 1 to 2.
        if (!failure->isConnectFailure() || retries >= kMaxConnectRetries) {
            throw *failure;
        }
        ++retries;
        AppLogger::warning(QStringLiteral("WeatherService"), QStringLiteral("connect failure on %1 — retry %2: %3 (%4)")
                         .arg(path)
                         .arg(retries)
                         .arg(failure->kindName(), failure->message()));
        // The pause grows by one step each time: one kConnectRetryStepMs before the first repeat,
        // two before the second.
        auto pause = clock->sleep(retries * kConnectRetryStepMs);
        co_await pause;
        if (!self) {
            throw closedClient();
        }
    }
}

// Puts the token handling around run. There are at most two runs, each with its own count of
// connect retries. Only HttpClientException is caught; other exceptions pass straight to the
// caller and are not reported to the token client.
QCoro::Task<HttpResponse> WeatherService::get(QString path, QueryItems query)
{
    QPointer<WeatherService> self(this);
    AuthenticatedHttpClient* tokens = m_tokens;
    std::optional<HttpClientException> failure;
    try {
        auto first = run(path, query);
        co_return co_await std::move(first);
    } catch (const HttpClientException& e) {
        failure = e;
    }
    // A failure without an HTTP answer has no status and tells nothing about the token, so it is
    // not reported. The report has to come before the second run, which would otherwise ask for
    // headers while the rejected token is still held.
    if (failure->status()) {
        tokens->notifyAuthFailure(*failure->status());
    }
    // A 401 may be an expired token: one more run with the fresh token that the eviction forces.
    // Without a session there is no token to renew, and a 403 is final.
    if (failure->status() != 401 || !tokens->hasAuthSession() || !self) {
        // An empty status also compares unequal to 401, so a failure without an HTTP answer ends
        // here too.
        throw *failure;
    }
    try {
        // The first run received copies, so path and query are still whole for this one.
        auto second = run(path, query);
        co_return co_await std::move(second);
    } catch (const HttpClientException& e) {
        failure = e;
    }
    // A second 401 is reported as well but not tried again. The caller gets this later failure,
    // not the first one.
    if (failure->status()) {
        tokens->notifyAuthFailure(*failure->status());
    }
    throw *failure;
}

// Brings one list operation down to the JSON array of its records. Transport failures, a status
// such as 500 included, are logged and answered with an empty array, which a caller cannot tell
// from a list without entries. A rejection is thrown on if the operation wants it, and a malformed
// or unsuccessful envelope throws in every operation.
QCoro::Task<QJsonArray> WeatherService::fetchList(ListOperation operation, QString path, QueryItems query)
{
    HttpResponse response;
    try {
        auto fetching = get(path, query);
        response = co_await std::move(fetching);
    } catch (const HttpClientException& e) {
        if (e.isRejection() && operation.passOnRejection) {
            throw;
        }
        AppLogger::warning(QStringLiteral("WeatherService"), operation.name + QStringLiteral(" failed: ") + e.message());
        debug(operation.name + QStringLiteral(" HttpClientException: ") + e.message());
        co_return QJsonArray();
    }
    debug(operation.name + QStringLiteral(": Response status=") + QString::number(response.status));
    // run lets all of 200 to 299 through, so this is where an answer such as 204, which has no
    // body to open, becomes the empty list.
    if (response.status != 200) {
        co_return QJsonArray();
    }
    try {
        const QJsonValue data = envelopeData(response.body, operation.what);
        debug(operation.name + QStringLiteral(": rawData type=") + kindOf(data));
        // A successful envelope without data counts as a list with no entries here, while getTfrs
        // takes the same answer as a failure.
        if (data.isNull()) {
            co_return QJsonArray();
        }
        if (data.isArray()) {
            debug(operation.name + QStringLiteral(": rawData is List with %1 items").arg(data.toArray().size()));
            co_return data.toArray();
        }
        // Only getMetars and getTafs allow this. For the other operations a lone object falls
        // through to malformedData.
        if (data.isObject() && operation.singleObjectAsList) {
            debug(operation.name + QStringLiteral(": rawData is Map, wrapped in list"));
            co_return QJsonArray{data};
        }
        // Thrown inside the try so that the handler below logs it like an envelope error.
        malformedData(operation.what, QStringLiteral("a list"));
    } catch (const WeatherServiceException& e) {
        AppLogger::error(QStringLiteral("WeatherService"), operation.name + QStringLiteral(" error: ") + e.message());
        throw;
    }
}

// The counterpart of fetchList for answers where "nothing" must not stand for "failed": HTTP and
// envelope failures are logged and thrown on. rejectionAsUnauthorized changes only the log line,
// not what is thrown. Null data is returned as it is, because the callers judge it differently.
QCoro::Task<QJsonValue> WeatherService::fetchStrict(QString operationName, QString what, QString path, QueryItems query,
                                                    bool rejectionAsUnauthorized)
{
    HttpResponse response;
    try {
        auto fetching = get(path, query);
        response = co_await std::move(fetching);
    } catch (const HttpClientException& e) {
        if (e.isRejection() && rejectionAsUnauthorized) {
            // Reading the status without a test relies on a rejection carrying one.
            AppLogger::warning(QStringLiteral("WeatherService"), operationName + QStringLiteral(": unauthorized (%1)").arg(*e.status()));
        } else {
            AppLogger::warning(QStringLiteral("WeatherService"), operationName + QStringLiteral(" failed: ") + e.message());
        }
        throw;
    }
    if (response.status != 200) {
        // Reached for a 2xx other than 200: a 204 to getTfrs gives "TFR fetch failed: HTTP 204".
        const WeatherServiceException failure(what + QStringLiteral(" failed: HTTP ") + QString::number(response.status));
        AppLogger::warning(QStringLiteral("WeatherService"), operationName + QStringLiteral(": ") + failure.message());
        throw failure;
    }
    try {
        co_return envelopeData(response.body, what);
    } catch (const WeatherServiceException& e) {
        AppLogger::warning(QStringLiteral("WeatherService"), operationName + QStringLiteral(": ") + e.message());
        throw;
    }
}

// No stations means no request. From an answer, the METARs that can be read are returned even when
// others beside them cannot.
QCoro::Task<std::vector<Metar>> WeatherService::getMetars(QStringList stationIds)
{
    if (stationIds.isEmpty()) {
        co_return std::vector<Metar>();
    }
    // Copied for the lambda below, which runs after the wait, when m_clock might belong to a
    // destroyed service. The later methods that need a clock do the same.
    const Clock* clock = m_clock;
    const QString joined = stationIds.join(QLatin1Char(','));
    debug(QStringLiteral("WeatherService.getMetars: Fetching for stations=") + joined);
    // The flags are passOnRejection and singleObjectAsList. Passing the rejection on is what lets
    // the repository fall back on its cache; an empty list would be taken as the answer.
    const ListOperation operation{QStringLiteral("WeatherService.getMetars"), QStringLiteral("METAR fetch"), true, true};
    // fetchList works on its own copy of the operation, so the name is still there for readRecords
    // after the wait.
    auto fetching = fetchList(operation, QStringLiteral("/metar"), {{QStringLiteral("stations"), joined}});
    const QJsonArray items = co_await std::move(fetching);
    std::vector<Metar> metars =
        readRecords<Metar>(items, [clock](const QJsonObject& o) { return Metar::fromJson(o, *clock); }, operation.name);
    debug(QStringLiteral("WeatherService.getMetars: Parsed %1 METARs").arg(metars.size()));
    co_return metars;
}

// The API does the search by radius; the distances of the stations it returns are not checked
// again here.
QCoro::Task<std::vector<Metar>> WeatherService::getMetarsNearby(double latitude, double longitude, double radiusNm)
{
    const Clock* clock = m_clock;
    debug(QStringLiteral("WeatherService.getMetarsNearby called: lat=%1, lon=%2, radius=%3")
              .arg(queryReal(latitude), queryReal(longitude), queryReal(radiusNm)));
    debug(QStringLiteral("Trying weather service at ") + m_baseUrl + QStringLiteral("/metar/nearest"));
    // The flags keep their defaults: a rejection is thrown, and a single object in place of a list
    // is refused as malformed.
    const ListOperation operation{QStringLiteral("WeatherService"), QStringLiteral("Nearby METAR fetch")};
    const QueryItems query = {{QStringLiteral("lat"), queryReal(latitude)}, {QStringLiteral("lon"), queryReal(longitude)},
        {QStringLiteral("radius_nm"), queryReal(radiusNm)}};
    auto fetching = fetchList(operation, QStringLiteral("/metar/nearest"), query);
    const QJsonArray items = co_await std::move(fetching);
    std::vector<Metar> metars =
        readRecords<Metar>(items, [clock](const QJsonObject& o) { return Metar::fromJson(o, *clock); }, operation.name);
    debug(QStringLiteral("Parsed %1 METARs from weather service").arg(metars.size()));
    co_return metars;
}

// Follows getMetars, with the same shortcut for an empty station list and the same acceptance of a
// single object, but reading a TAF takes no clock.
QCoro::Task<std::vector<Taf>> WeatherService::getTafs(QStringList stationIds)
{
    if (stationIds.isEmpty()) {
        co_return std::vector<Taf>();
    }
    const QString joined = stationIds.join(QLatin1Char(','));
    debug(QStringLiteral("WeatherService.getTafs: Fetching for stations=") + joined);
    const ListOperation operation{QStringLiteral("WeatherService.getTafs"), QStringLiteral("TAF fetch"), true, true};
    auto fetching = fetchList(operation, QStringLiteral("/taf"), {{QStringLiteral("stations"), joined}});
    const QJsonArray items = co_await std::move(fetching);
    std::vector<Taf> tafs = readRecords<Taf>(items, Taf::fromJson, operation.name);
    debug(QStringLiteral("WeatherService.getTafs: Parsed %1 TAFs").arg(tafs.size()));
    co_return tafs;
}

// The radius is fixed at 50 here, where getMetarsNearby leaves it to the caller.
QCoro::Task<std::vector<Taf>> WeatherService::getTafsNearby(double latitude, double longitude)
{
    const ListOperation operation{QStringLiteral("WeatherService.getTafsNearby"), QStringLiteral("Nearby TAF fetch")};
    const QueryItems query = {{QStringLiteral("lat"), queryReal(latitude)}, {QStringLiteral("lon"), queryReal(longitude)},
        {QStringLiteral("radius_nm"), queryReal(50.0)}};
    auto fetching = fetchList(operation, QStringLiteral("/taf/nearest"), query);
    const QJsonArray items = co_await std::move(fetching);
    co_return readRecords<Taf>(items, Taf::fromJson, operation.name);
}

// Callers choose only the position; the radius and the forecast hours are fixed in the query
// below.
QCoro::Task<std::vector<WindsAloftForecast>> WeatherService::getWindsAloft(double latitude, double longitude)
{
    const Clock* clock = m_clock;
    const ListOperation operation{QStringLiteral("WeatherService.getWindsAloft"), QStringLiteral("Winds aloft fetch")};
    const QueryItems query = {{QStringLiteral("lat"), queryReal(latitude)}, {QStringLiteral("lon"), queryReal(longitude)},
        {QStringLiteral("radius_nm"), queryReal(100.0)}, {QStringLiteral("forecast_hours"), QStringLiteral("6")}};
    auto fetching = fetchList(operation, QStringLiteral("/winds"), query);
    const QJsonArray items = co_await std::move(fetching);
    co_return readRecords<WindsAloftForecast>(
        items, [clock](const QJsonObject& o) { return WindsAloftForecast::fromJson(o, *clock); }, operation.name);
}

QCoro::Task<std::vector<Sigmet>> WeatherService::getSigmets()
{
    const ListOperation operation{QStringLiteral("WeatherService.getSigmets"), QStringLiteral("SIGMET fetch")};
    // With an empty query run leaves the URL without a query part.
    auto fetching = fetchList(operation, QStringLiteral("/sigmets"), {});
    const QJsonArray items = co_await std::move(fetching);
    co_return readRecords<Sigmet>(items, Sigmet::fromJson, operation.name);
}

// Asks for a box and a fixed "hours" of 2. The keys tell the API which edge is which, so the query
// may name longitude first although the parameters start with latitude. The edges are sent
// unchecked.
QCoro::Task<std::vector<Pirep>> WeatherService::getPireps(double minLat, double minLon, double maxLat, double maxLon)
{
    const ListOperation operation{QStringLiteral("WeatherService.getPireps"), QStringLiteral("PIREP fetch")};
    const QueryItems query = {{QStringLiteral("hours"), queryReal(2.0)}, {QStringLiteral("min_lon"), queryReal(minLon)},
        {QStringLiteral("min_lat"), queryReal(minLat)}, {QStringLiteral("max_lon"), queryReal(maxLon)},
        {QStringLiteral("max_lat"), queryReal(maxLat)}};
    auto fetching = fetchList(operation, QStringLiteral("/pireps"), query);
    const QJsonArray items = co_await std::move(fetching);
    co_return readRecords<Pirep>(items, Pirep::fromJson, operation.name);
}

// Strict from end to end: a failed request, null data or a single unreadable record throws. A
// caller that gets a list, even an empty one, therefore knows that the whole answer was read.
QCoro::Task<std::vector<Tfr>> WeatherService::getTfrs(std::optional<double> minLat, std::optional<double> minLon,
                                                      std::optional<double> maxLat, std::optional<double> maxLon)
{
    const Clock* clock = m_clock;
    const QString name = QStringLiteral("WeatherService.getTfrs");
    const QString what = QStringLiteral("TFR fetch");
    debug(QStringLiteral("WeatherService.getTfrs: Fetching TFRs"));
    QueryItems query;
    const std::pair<QString, std::optional<double>> bounds[] = {{QStringLiteral("min_lon"), minLon},
        {QStringLiteral("min_lat"), minLat}, {QStringLiteral("max_lon"), maxLon}, {QStringLiteral("max_lat"), maxLat}};
    // Each bound is left out on its own: with only minLat and maxLat given, the query holds
    // min_lat and max_lat, and with none the URL has no query. A bound of 0.0 is a value like
    // others and is sent.
    for (const auto& [key, value] : bounds) {
        if (value) {
            query.append({key, queryReal(*value)});
        }
    }
    // Awaited before the try below, because fetchStrict has logged its own failures already and
    // the handler there would log them a second time.
    auto fetching = fetchStrict(name, what, QStringLiteral("/tfrs"), query, true);
    const QJsonValue data = co_await std::move(fetching);
    try {
        // An envelope can be successful and still lack data. Passing that on as an empty list
        // would claim that there are no TFRs.
        if (data.isNull()) {
            throw WeatherServiceException(what + QStringLiteral(" failed: unknown error"));
        }
        if (!data.isArray()) {
            malformedData(what, QStringLiteral("a list"));
        }
        std::vector<Tfr> tfrs = readAllRecords<Tfr>(data.toArray(), [clock](const QJsonObject& o) { return Tfr::fromJson(o, *clock); }, what);
        debug(QStringLiteral("WeatherService.getTfrs: Parsed %1 TFRs").arg(tfrs.size()));
        co_return tfrs;
    } catch (const WeatherServiceException& e) {
        AppLogger::warning(QStringLiteral("WeatherService"), name + QStringLiteral(": ") + e.message());
        throw;
    }
}

// Lenient about the transport even for a rejected token, so an empty list can mean no NOTAMs or a
// request that failed; only the log tells which. A malformed or unsuccessful envelope still
// throws.
QCoro::Task<std::vector<Notam>> WeatherService::getNotams(QString location)
{
    const Clock* clock = m_clock;
    debug(QStringLiteral("WeatherService.getNotams: Fetching NOTAMs for ") + location);
    const ListOperation operation{QStringLiteral("WeatherService.getNotams"), QStringLiteral("NOTAM fetch"), false};
    auto fetching = fetchList(operation, QStringLiteral("/notams"), {{QStringLiteral("location"), location}});
    const QJsonArray items = co_await std::move(fetching);
    std::vector<Notam> notams =
        readRecords<Notam>(items, [clock](const QJsonObject& o) { return Notam::fromJson(o, *clock); }, operation.name);
    debug(QStringLiteral("WeatherService.getNotams: Parsed %1 NOTAMs for %2").arg(notams.size()).arg(location));
    co_return notams;
}

// Calls get itself instead of fetchList because "data" is an object here, with a list of NOTAMs
// under each location. HTTP failures, rejections included, give an empty map.
QCoro::Task<QMap<QString, std::vector<Notam>>> WeatherService::getNotamBriefing(QStringList locations)
{
    const Clock* clock = m_clock;
    const QString name = QStringLiteral("WeatherService.getNotamBriefing");
    const QString what = QStringLiteral("NOTAM briefing");
    debug(QStringLiteral("WeatherService.getNotamBriefing: Fetching briefing for %1 locations").arg(locations.size()));
    const QueryItems query = {{QStringLiteral("locations"), locations.join(QLatin1Char(','))}};
    HttpResponse response;
    try {
        auto fetching = get(QStringLiteral("/notams/briefing"), query);
        response = co_await std::move(fetching);
    } catch (const HttpClientException& e) {
        AppLogger::warning(QStringLiteral("WeatherService"), name + QStringLiteral(" failed: ") + e.message());
        co_return QMap<QString, std::vector<Notam>>();
    }
    if (response.status != 200) {
        co_return QMap<QString, std::vector<Notam>>();
    }
    try {
        const QJsonValue data = envelopeData(response.body, what);
        QMap<QString, std::vector<Notam>> briefing;
        if (data.isNull()) {
            co_return briefing;
        }
        if (!data.isObject()) {
            malformedData(what, QStringLiteral("an object"));
        }
        const QJsonObject byLocation = data.toObject();
        qsizetype total = 0;
        // A location with an empty list stays in the map with no NOTAMs, while one the answer
        // leaves out has no key at all, even if it was asked for.
        for (auto it = byLocation.begin(); it != byLocation.end(); ++it) {
            // The two levels are treated differently: a location whose value is not a list fails
            // the whole briefing, but an unreadable NOTAM inside a list is only logged and
            // dropped.
            if (!it.value().isArray()) {
                throw WeatherServiceException(
                    what + QStringLiteral(" failed: malformed response: the NOTAMs of %1 are not a list").arg(it.key()));
            }
            std::vector<Notam> notams = readRecords<Notam>(
                it.value().toArray(), [clock](const QJsonObject& o) { return Notam::fromJson(o, *clock); }, name);
            // Counted before the next line moves the vector away.
            total += static_cast<qsizetype>(notams.size());
            briefing.insert(it.key(), std::move(notams));
        }
        debug(QStringLiteral("WeatherService.getNotamBriefing: Parsed %1 NOTAMs across %2 locations").arg(total).arg(briefing.size()));
        co_return briefing;
    } catch (const WeatherServiceException& e) {
        AppLogger::error(QStringLiteral("WeatherService"), name + QStringLiteral(" error: ") + e.message());
        throw;
    }
}

// Free text may hold spaces and separators, because encodeQuery encodes it before sending.
// Failures are treated as in getNotams: a failed request, rejected or not, gives an empty list.
QCoro::Task<std::vector<Notam>> WeatherService::searchNotams(QString query, std::optional<QString> classification,
                                                             std::optional<QString> feature)
{
    const Clock* clock = m_clock;
    debug(QStringLiteral("WeatherService.searchNotams: Searching for \"%1\"").arg(query));
    QueryItems items = {{QStringLiteral("q"), query}};
    // The test is for presence, not content: a classification given as an empty text is still
    // sent, as "classification=".
    if (classification) {
        items.append({QStringLiteral("classification"), *classification});
    }
    if (feature) {
        items.append({QStringLiteral("feature"), *feature});
    }
    const ListOperation operation{QStringLiteral("WeatherService.searchNotams"), QStringLiteral("NOTAM search"), false};
    auto fetching = fetchList(operation, QStringLiteral("/notams/search"), items);
    const QJsonArray found = co_await std::move(fetching);
    std::vector<Notam> notams =
        readRecords<Notam>(found, [clock](const QJsonObject& o) { return Notam::fromJson(o, *clock); }, operation.name);
    debug(QStringLiteral("WeatherService.searchNotams: Found %1 results").arg(notams.size()));
    co_return notams;
}

// Tells three outcomes apart: an outlook, nullopt when the API succeeds without data, and an
// exception for everything that failed. The day is sent as given, without a range check.
QCoro::Task<std::optional<ConvectiveOutlook>> WeatherService::getConvectiveOutlook(int day)
{
    const Clock* clock = m_clock;
    const QString name = QStringLiteral("WeatherService.getConvectiveOutlook");
    const QString what = QStringLiteral("Convective outlook");
    auto fetching = fetchStrict(name, what, QStringLiteral("/outlook/convective"), {{QStringLiteral("day"), QString::number(day)}});
    const QJsonValue data = co_await std::move(fetching);
    try {
        if (data.isNull()) {
            co_return std::nullopt;
        }
        if (!data.isObject()) {
            malformedData(what, QStringLiteral("an object"));
        }
        // The inner try turns a JsonFormatError into a WeatherServiceException, which the outer
        // handler then logs. Callers thus meet one exception type for an unusable body.
        try {
            co_return ConvectiveOutlook::fromJson(data.toObject(), *clock);
        } catch (const JsonFormatError& e) {
            throw WeatherServiceException(what + QStringLiteral(" failed: ") + QString::fromUtf8(e.what()));
        }
    } catch (const WeatherServiceException& e) {
        AppLogger::warning(QStringLiteral("WeatherService"), name + QStringLiteral(": ") + e.message());
        throw;
    }
}

// Collects the outlooks by day number from an object with keys such as "day1". Days may be missing
// from the map, so callers must look a day up rather than count on it.
QCoro::Task<std::map<int, ConvectiveOutlook>> WeatherService::getAllConvectiveOutlooks()
{
    const Clock* clock = m_clock;
    const QString name = QStringLiteral("WeatherService.getAllConvectiveOutlooks");
    const QString what = QStringLiteral("Convective outlooks");
    auto fetching = fetchStrict(name, what, QStringLiteral("/outlook/convective/all"), {});
    const QJsonValue data = co_await std::move(fetching);
    try {
        // Unlike in getConvectiveOutlook, null is a failure here: having no outlooks is expressed
        // by an object without usable days.
        if (data.isNull()) {
            throw WeatherServiceException(what + QStringLiteral(" failed: unknown error"));
        }
        if (!data.isObject()) {
            malformedData(what, QStringLiteral("an object"));
        }
        std::map<int, ConvectiveOutlook> outlooks;
        const QJsonObject byDay = data.toObject();
        for (auto it = byDay.begin(); it != byDay.end(); ++it) {
            // Removing "day" leaves the number: "day1" gives 1, and a bare "1" gives 1 as well.
            const std::optional<qint64> day = NumberText::parseInteger(QString(it.key()).remove(QStringLiteral("day")));
            // Keys that give no number are passed over before their value is looked at, so other
            // fields beside the days do no harm. The range test protects the cast to int below:
            // 3000000000 fits qint64 but not a 32-bit int. A day whose value is null is simply
            // absent from the result.
            if (!day || *day < std::numeric_limits<int>::min() || *day > std::numeric_limits<int>::max() || it.value().isNull()) {
                continue;
            }
            if (!it.value().isObject()) {
                throw WeatherServiceException(what + QStringLiteral(" failed: malformed response: \"%1\" is not an object").arg(it.key()));
            }
            try {
                // If two keys lead to the same day, the one met later replaces the earlier. An
                // outlook that cannot be read fails the whole call, and the message names its key.
                outlooks.insert_or_assign(static_cast<int>(*day), ConvectiveOutlook::fromJson(it.value().toObject(), *clock));
            } catch (const JsonFormatError& e) {
                throw WeatherServiceException(what + QStringLiteral(" failed: \"%1\": ").arg(it.key()) + QString::fromUtf8(e.what()));
            }
        }
        co_return outlooks;
    } catch (const WeatherServiceException& e) {
        AppLogger::warning(QStringLiteral("WeatherService"), name + QStringLiteral(": ") + e.message());
        throw;
    }
}

} // namespace qm
