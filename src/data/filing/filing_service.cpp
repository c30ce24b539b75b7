/*
 * Files, changes and briefs flight plans over HTTP. The service's public calls build a path and
 * form or query fields and pass them to send, which adds the sign-in headers, waits for the
 * answer, reports the outcome to the token client and turns failures into FilingException. A 2xx
 * body then goes back to the caller, which reads it mostly through FilingAnswer, as a successful
 * HTTP status can still carry a refusal. flightServiceSuggestions stands apart: it logs failures
 * and gives an empty list.
 */
#include "data/filing/filing_service.h"

#include "data/filing/filing_answer.h"

#include "core/error/timeout_exception.h"
#include "core/log/app_logger.h"
#include "data/auth/authenticated_http_client.h"
#include "platform/network/form_encoding.h"
#include "platform/network/http_request.h"
#include "platform/network/network_exception.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>

namespace qm {
namespace {

const QString kFilingLog = QStringLiteral("FilingService");
const QByteArray kFilingPost = QByteArrayLiteral("POST");
const QByteArray kFilingGet = QByteArrayLiteral("GET");

} // namespace

QString FilingException::boundedDetail(const QString& detail)
{
    if (detail.size() <= kMaxDetailChars) {
        return detail;
    }
    // One place is kept for the ellipsis, so the result never exceeds the limit. Were the limit
    // 10, a text of 12 units would keep 9 and gain the ellipsis, or keep 8 if the ninth were the
    // first half of a pair.
    qsizetype cut = kMaxDetailChars - 1;
    // Never between the two halves of a surrogate pair.
    if (detail.at(cut - 1).isHighSurrogate()) {
        --cut;
    }
    return detail.left(cut) + QChar(0x2026);
}

// Trailing slashes go because send appends a path that starts with one. The token client and clock
// are not owned and must outlive the service and its copies.
FilingService::FilingService(QString weatherApiHost, AuthenticatedHttpClient& tokens, Clock& clock)
    : m_host(std::move(weatherApiHost)), m_tokens(&tokens), m_clock(&clock)
{
    while (m_host.endsWith(QLatin1Char('/'))) {
        m_host.chop(1);
    }
}

// Converting to UTC first is what makes the appended Z true: 14:30 at two hours ahead of UTC
// becomes 12:30:00.000Z.
QString FilingService::utcInstant(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

// The parameters are taken by value because the coroutine still needs them after it has waited.
// The host is read from the service after the wait for the headers, so the service must live at
// least that long.
QCoro::Task<QByteArray> FilingService::send(QByteArray method, QString path, LmfsFields form, LmfsFields query, qint64 receiveTimeoutMs,
                                            bool pdf) const
{
    AuthenticatedHttpClient* tokens = m_tokens;
    Clock* clock = m_clock;
    // A fresh network access per call; it lives until the answer is in.
    auto network = std::make_unique<QNetworkAccessManager>();
    // Tested before anything is sent, so a signed-out pilot is asked to sign in rather than told
    // of a network failure.
    if (!tokens->hasAuthSession()) {
        throw FilingException(kSignInText);
    }
    auto asking = tokens->getRequestOptions(kReceiveTimeoutMs, kSendTimeoutMs);
    // Only the headers of these options are used; the time limits of the request itself are passed
    // to sendHttpRequest below.
    const RequestOptions options = co_await std::move(asking);
    // A session alone is not enough: without this header the request would go out unauthenticated.
    if (!options.headers.contains(QByteArrayLiteral("Authorization"))) {
        throw FilingException(kSignInText);
    }
    QUrl url(m_host + QStringLiteral("/api/v1") + path);
    if (!query.isEmpty()) {
        // The encoder has already escaped the query, and strict mode makes QUrl take it as given
        // instead of trying to correct it.
        url.setQuery(QString::fromLatin1(FormEncoding::encode(query)), QUrl::StrictMode);
    }
    QNetworkRequest request(url);
    for (auto it = options.headers.begin(); it != options.headers.end(); ++it) {
        request.setRawHeader(it.key(), it.value());
    }
    // Set after the copied headers so that it replaces a content type that came with them.
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // A GET has no body, so its form argument is ignored.
    const QByteArray body = method == kFilingGet ? QByteArray() : FormEncoding::encode(form);

    HttpResponse response;
    QString transportError;
    // Separates an HTTP error from no answer at all. Only a real answer is reported to the token
    // client, so a lost connection does not count as a sign-in failure.
    bool answered = false;
    try {
        // The overall limit is the send limit plus the receive limit of this call, which gives the
        // briefings a limit of their own.
        auto sending = sendHttpRequest(*network, *clock, method, request, body, kSendTimeoutMs + receiveTimeoutMs, kConnectTimeoutMs);
        response = co_await std::move(sending);
        answered = true;
    } catch (const NetworkException& e) {
        transportError = e.message();
    } catch (const TimeoutException& e) {
        transportError = QStringLiteral("no answer within %1 ms").arg(e.limitMs());
    }
    // An abort at the time limit resumes this call inside the reply's own abort(): deleting the
    // manager (and the reply with it) here would free the reply while Qt is still in it. It goes
    // once the event loop is back.
    network.release()->deleteLater();
    // Everything outside 200 to 299 is a failure; a redirect status carries no detail to show and
    // ends in the general text.
    if (answered && response.status >= 200 && response.status <= 299) {
        tokens->notifyAuthSuccess();
        co_return response.body;
    }
    if (answered) {
        tokens->notifyAuthFailure(response.status);
        transportError = QStringLiteral("HTTP %1").arg(response.status);
        const std::optional<QJsonObject> object = FilingAnswer::objectOf(response.body);
        if (pdf) {
            // The PDF call passes any server detail through, 5xx included, as plain text.
            if (object && response.status >= 400) {
                const std::optional<QString> detail = FilingAnswer::keyText(*object, QStringLiteral("detail"));
                if (detail && !detail->isEmpty()) {
                    throw FilingException(*detail, response.status);
                }
            }
        } else if (object && response.status >= 400 && response.status <= 499) {
            // Only a 4xx detail reaches the pilot here: a 422 with violations shows them, while a
            // 503 with a detail ends in the general text below.
            if (const std::optional<QString> detail = FilingAnswer::readableDetail(*object)) {
                throw FilingException(*detail, response.status);
            }
        }
    }
    // Reached when no answer came or it held no usable detail. The technical reason goes to the
    // log alone, and the pilot sees the general text.
    AppLogger::debug(pdf ? QStringLiteral("FilingService(pdf)") : kFilingLog, transportError);
    throw FilingException(kUnreachableText);
}

QCoro::Task<FilingHandle> FilingService::file(LmfsFields fields) const
{
    auto sending = send(kFilingPost, QStringLiteral("/filing/file"), std::move(fields), {}, kReceiveTimeoutMs, false);
    const QByteArray body = co_await std::move(sending);
    const QJsonObject answer = FilingAnswer::object(body);
    // A filing can fail twice: in send for an HTTP error, and here for a refusal inside a
    // successful answer.
    co_return FilingAnswer::handle(answer);
}

QCoro::Task<QJsonObject> FilingService::retrievePlan(QString flightIdentifier) const
{
    // Encoding keeps the identifier a single path segment: "A/1" becomes "A%2F1" and cannot be
    // taken for a further part of the path.
    const QString path = QStringLiteral("/filing/") + QString::fromLatin1(QUrl::toPercentEncoding(flightIdentifier));
    auto sending = send(kFilingGet, path, {}, {}, kReceiveTimeoutMs, false);
    const QByteArray body = co_await std::move(sending);
    co_return FilingAnswer::object(body);
}

// Shared by cancel, close and activate. The stamp goes along as the version the caller holds. The
// answer's body is not read, so a 2xx status alone means success. The action enters the path
// unescaped and must be a plain word.
QCoro::Task<void> FilingService::lifecycle(FilingHandle handle, QString action, LmfsFields extra) const
{
    LmfsFields form{{QStringLiteral("versionStamp"), handle.versionStamp}};
    form.append(extra);
    const QString path = QStringLiteral("/filing/") + QString::fromLatin1(QUrl::toPercentEncoding(handle.flightIdentifier)) +
                         QLatin1Char('/') + action;
    auto sending = send(kFilingPost, path, std::move(form), {}, kReceiveTimeoutMs, false);
    co_await std::move(sending);
}

QCoro::Task<void> FilingService::cancel(FilingHandle handle) const
{
    auto running = lifecycle(std::move(handle), QStringLiteral("cancel"), {});
    co_await std::move(running);
}

QCoro::Task<void> FilingService::close(FilingHandle handle) const
{
    auto running = lifecycle(std::move(handle), QStringLiteral("close"), {});
    co_await std::move(running);
}

QCoro::Task<void> FilingService::activate(FilingHandle handle, QDateTime actualDeparture) const
{
    LmfsFields extra{{QStringLiteral("actualDepartureInstant"), utcInstant(actualDeparture)}};
    auto running = lifecycle(std::move(handle), QStringLiteral("activate"), std::move(extra));
    co_await std::move(running);
}

QCoro::Task<QJsonObject> FilingService::routeBriefing(LmfsFields fields) const
{
    auto sending = send(kFilingPost, QStringLiteral("/filing/briefing/route"), std::move(fields), {}, kBriefingReceiveTimeoutMs, false);
    const QByteArray body = co_await std::move(sending);
    // objectOf rather than object, so an unreadable body ends in the briefing's own failure text
    // and not in the malformed one.
    const std::optional<QJsonObject> answer = FilingAnswer::objectOf(body);
    // Stricter than a filing: only a literal true succeeds, so an answer without returnStatus
    // fails here although handle would let it pass.
    if (answer && answer->value(QStringLiteral("returnStatus")) == QJsonValue(true)) {
        co_return *answer;
    }
    const QStringList messages = answer ? FilingAnswer::messages(*answer) : QStringList();
    throw FilingException(messages.isEmpty() ? QStringLiteral("Flight Service could not generate the briefing") : messages.join(QStringLiteral("; ")));
}

QCoro::Task<QByteArray> FilingService::routeBriefingPdf(LmfsFields fields) const
{
    // The last argument makes send pass on the server's plain detail for 5xx answers as well.
    auto sending = send(kFilingPost, QStringLiteral("/filing/briefing/route/pdf"), std::move(fields), {}, kBriefingReceiveTimeoutMs, true);
    QByteArray body = co_await std::move(sending);
    // The length is the only test: 7 bytes are refused and 8 pass, whatever they contain.
    if (body.size() < 8) {
        throw FilingException(QStringLiteral("Flight Service returned an empty graphical briefing"));
    }
    co_return body;
}

QCoro::Task<QJsonObject> FilingService::routeSearch(QString departure, QString destination) const
{
    // The airports travel in the query, which send encodes, so they need no escaping here.
    LmfsFields query{{QStringLiteral("departure"), departure}, {QStringLiteral("destination"), destination}};
    auto sending = send(kFilingGet, QStringLiteral("/filing/routes/search"), {}, std::move(query), kReceiveTimeoutMs, false);
    const QByteArray body = co_await std::move(sending);
    co_return FilingAnswer::object(body);
}

// The service is taken by value so that the copy lives in this coroutine for the whole search,
// even if the caller's own object goes away. Suggestions are optional, so any standard exception
// becomes a log line and an empty list.
QCoro::Task<QList<SuggestedRoute>> flightServiceSuggestions(FilingService service, QString departure, QString destination)
{
    QList<SuggestedRoute> routes;
    try {
        auto searching = service.routeSearch(departure, destination);
        const QJsonObject answer = co_await std::move(searching);
        routes = fssSuggestedRoutes(answer, departure, destination);
    } catch (const std::exception& e) {
        AppLogger::debug(QStringLiteral("FilingService"), QStringLiteral("route search failed: ") + QString::fromUtf8(e.what()));
        routes.clear();
    }
    co_return routes;
}

} // namespace qm
