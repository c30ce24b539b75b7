#include "data/fbo/fuel_corrections_remote_data_source.h"

#include "data/backend/convex_client_provider.h"
#include "data/backend/convex_query_exception.h"
#include "data/fbo/fuel_corrections_answer_exception.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace qm {
namespace {

// Enough of a wrong answer to recognise it in a log line.
QString correctionsAnswerText(const QJsonValue& value)
{
    QString text;
    if (value.isObject()) {
        text = QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    } else if (value.isNull() || value.isUndefined()) {
        text = QStringLiteral("null");
    } else {
        text = value.toVariant().toString();
    }
    return text.size() > 200 ? text.left(200) + QStringLiteral("…") : text;
}

std::vector<QJsonObject> correctionsObjects(const QJsonArray& array)
{
    std::vector<QJsonObject> items;
    items.reserve(static_cast<std::size_t>(array.size()));
    for (const QJsonValue& item : array) {
        // Each element is taken as an object; anything else becomes an empty object, which the
        // cache skips as a correction without its keys.
        items.push_back(item.toObject());
    }
    return items;
}

} // namespace

FuelCorrectionsRemoteDataSource::FuelCorrectionsRemoteDataSource(ConvexClientProvider& convex) : m_convex(&convex) {}

bool FuelCorrectionsRemoteDataSource::isReady() const { return m_convex && m_convex->hasAuthSession(); }

QCoro::Task<std::vector<QJsonObject>> FuelCorrectionsRemoteDataSource::listSince(qint64 sinceMs)
{
    if (!m_convex) {
        throw ConvexQueryException(QStringLiteral("corrections:listSince"), QStringLiteral("the backend client is gone"));
    }
    const QJsonObject args{{QStringLiteral("sinceMs"), static_cast<double>(sinceMs)}};
    const QString path = QStringLiteral("corrections:listSince");
    QCoro::Task<QJsonValue> call = m_convex->query(path, args);
    const QJsonValue answer = co_await std::move(call);
    if (!answer.isArray()) {
        throw FuelCorrectionsAnswerException(QStringLiteral("corrections:listSince returned non-list: ") + correctionsAnswerText(answer));
    }
    co_return correctionsObjects(answer.toArray());
}

QCoro::Task<std::vector<QJsonObject>> FuelCorrectionsRemoteDataSource::listForAirport(QString airportId)
{
    if (!m_convex) {
        throw ConvexQueryException(QStringLiteral("corrections:listForAirport"), QStringLiteral("the backend client is gone"));
    }
    const QJsonObject args{{QStringLiteral("airportId"), airportId}};
    const QString path = QStringLiteral("corrections:listForAirport");
    QCoro::Task<QJsonValue> call = m_convex->query(path, args);
    const QJsonValue answer = co_await std::move(call);
    if (!answer.isArray()) {
        throw FuelCorrectionsAnswerException(QStringLiteral("corrections:listForAirport returned non-list"));
    }
    co_return correctionsObjects(answer.toArray());
}

} // namespace qm
