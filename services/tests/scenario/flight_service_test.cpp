// The Flight Service stand-in: plans checked the way Flight Service checks them, and moved
// through their states on the clock as the app reads them.
#include "weather/flight_service.h"

#include "domain/filing/filing_lifecycle.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace {

using namespace qm::services;
using qm::FilingStatus;

const QDateTime kNow(QDate(2026, 12, 19), QTime(16, 0), Qt::UTC);

QByteArray form(const QList<QPair<QString, QString>>& fields)
{
    QStringList pairs;
    for (const auto& [key, value] : fields) {
        pairs.append(key + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value)).replace(QStringLiteral("%20"), QStringLiteral("+")));
    }
    return pairs.join(QLatin1Char('&')).toUtf8();
}

QList<QPair<QString, QString>> plan(const QString& rules, const QDateTime& departure)
{
    return {{QStringLiteral("aircraftIdentifier"), QStringLiteral("N123AB")}, {QStringLiteral("flightRules"), rules},
        {QStringLiteral("departure"), QStringLiteral("KPAO")}, {QStringLiteral("destination"), QStringLiteral("KRNO")},
        {QStringLiteral("departureInstant"), departure.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z')},
        {QStringLiteral("route"), QStringLiteral("SJC V334 SAC")}, {QStringLiteral("pilotData"), QStringLiteral("J SMITH 5551234")}};
}

class FlightServiceTest : public ::testing::Test {
protected:
    QJsonObject call(const QByteArray& method, const QString& rest, const QByteArray& body, const QDateTime& now, int expected = 200,
                     const QString& user = QStringLiteral("user_1"))
    {
        HttpRequest request;
        request.method = method;
        request.body = body;
        const ServiceReply reply = service.handle(user, rest, request, now);
        EXPECT_EQ(reply.status, expected) << rest.toStdString() << ": " << reply.body.constData();
        return QJsonDocument::fromJson(reply.body).object();
    }
    FilingStatus statusAt(const QString& id, const QDateTime& now) { return qm::filing_lifecycle::statusFromEnvelope(call("GET", QLatin1Char('/') + id, {}, now)); }
    QString stamp(const QString& id, const QDateTime& now) { return call("GET", QLatin1Char('/') + id, {}, now).value(QStringLiteral("versionStamp")).toString(); }

    FlightService service{QSet<QString>{QStringLiteral("KPAO"), QStringLiteral("KRNO"), QStringLiteral("KSFO")}};
};

TEST_F(FlightServiceTest, APlanFlightServiceWouldRefuseComesBackWithItsReasons)
{
    struct Case {
        const char* field;
        QString value;
        const char* message;
    };
    const Case cases[] = {{"aircraftIdentifier", QStringLiteral("1N23"), "AIRCRAFT IDENTIFICATION"}, {"aircraftIdentifier", QStringLiteral("N123ABCD"), "AIRCRAFT IDENTIFICATION"},
        {"departure", QStringLiteral("KXYZ"), "UNKNOWN DEPARTURE AERODROME 'KXYZ'"}, {"destination", QString(), "UNKNOWN DESTINATION AERODROME"},
        {"departureInstant", QStringLiteral("2026-12-19T15:00:00.000Z"), "IN THE PAST"}, {"departureInstant", QStringLiteral("2026-12-20T16:00:00.000Z"), "22 HOURS"},
        {"departureInstant", QStringLiteral("tomorrow"), "UNREADABLE"}, {"flightRules", QStringLiteral("SVFR"), "FLIGHT RULES"}};
    for (const Case& c : cases) {
        auto fields = plan(QStringLiteral("IFR"), kNow.addSecs(3600));
        for (auto& [key, value] : fields) {
            if (key == QLatin1String(c.field)) {
                value = c.value;
            }
        }
        const QJsonObject answer = call("POST", QStringLiteral("/file"), form(fields), kNow);
        EXPECT_EQ(answer.value(QStringLiteral("returnStatus")), QJsonValue(false)) << c.field;
        const QString messages = answer.value(QStringLiteral("returnMessage")).toArray().toVariantList().value(0).toString();
        EXPECT_TRUE(messages.contains(QLatin1String(c.message))) << c.field << ": " << messages.toStdString();
    }
}

TEST_F(FlightServiceTest, AnIfrPlanIsAcknowledgedActiveAtDepartureAndClosed)
{
    const QJsonObject filed = call("POST", QStringLiteral("/file"), form(plan(QStringLiteral("IFR"), kNow.addSecs(3600))), kNow);
    ASSERT_EQ(filed.value(QStringLiteral("returnStatus")), QJsonValue(true));
    const QString id = filed.value(QStringLiteral("flightIdentifier")).toString();
    EXPECT_EQ(statusAt(id, kNow), FilingStatus::filed);
    EXPECT_EQ(statusAt(id, kNow.addSecs(120)), FilingStatus::acknowledged);
    EXPECT_EQ(statusAt(id, kNow.addSecs(3600)), FilingStatus::active);
    // A stale stamp is refused, the current one closes it.
    call("POST", QLatin1Char('/') + id + QStringLiteral("/close"), form({{QStringLiteral("versionStamp"), QStringLiteral("0")}}), kNow.addSecs(7200), 409);
    call("POST", QLatin1Char('/') + id + QStringLiteral("/close"), form({{QStringLiteral("versionStamp"), stamp(id, kNow)}}), kNow.addSecs(7200));
    EXPECT_EQ(statusAt(id, kNow.addSecs(7300)), FilingStatus::closed);
    call("POST", QLatin1Char('/') + id + QStringLiteral("/cancel"), form({{QStringLiteral("versionStamp"), stamp(id, kNow)}}), kNow.addSecs(7400), 422);
}

TEST_F(FlightServiceTest, AVfrPlanIsAmendedActivatedOrCancelledOrExpires)
{
    const QString first = call("POST", QStringLiteral("/file"), form(plan(QStringLiteral("VFR"), kNow.addSecs(1800))), kNow)
                              .value(QStringLiteral("flightIdentifier")).toString();
    call("POST", QLatin1Char('/') + first + QStringLiteral("/amend"),
        form({{QStringLiteral("versionStamp"), QStringLiteral("1")}, {QStringLiteral("route"), QStringLiteral("DIRECT")}}), kNow);
    const QJsonObject amended = call("GET", QLatin1Char('/') + first, {}, kNow);
    EXPECT_EQ(amended.value(QStringLiteral("route")).toString(), QStringLiteral("DIRECT"));
    EXPECT_EQ(amended.value(QStringLiteral("versionStamp")).toString(), QStringLiteral("2"));
    EXPECT_EQ(statusAt(first, kNow.addSecs(3600)), FilingStatus::filed); // VFR waits to be activated
    call("POST", QLatin1Char('/') + first + QStringLiteral("/activate"),
        form({{QStringLiteral("versionStamp"), QStringLiteral("2")}, {QStringLiteral("actualDepartureInstant"), QStringLiteral("2026-12-19T16:40:00.000Z")}}),
        kNow.addSecs(2700));
    EXPECT_EQ(statusAt(first, kNow.addSecs(2800)), FilingStatus::active);

    const QString second = call("POST", QStringLiteral("/file"), form(plan(QStringLiteral("VFR"), kNow.addSecs(1800))), kNow)
                               .value(QStringLiteral("flightIdentifier")).toString();
    EXPECT_NE(second, first);
    EXPECT_EQ(statusAt(second, kNow.addSecs(1800 + 2 * 3600 + 60)), FilingStatus::expired);
    const QString third = call("POST", QStringLiteral("/file"), form(plan(QStringLiteral("VFR"), kNow.addSecs(1800))), kNow)
                              .value(QStringLiteral("flightIdentifier")).toString();
    call("POST", QLatin1Char('/') + third + QStringLiteral("/cancel"), form({{QStringLiteral("versionStamp"), QStringLiteral("1")}}), kNow);
    EXPECT_EQ(statusAt(third, kNow), FilingStatus::cancelled);
    // Another pilot sees no such plan.
    call("GET", QLatin1Char('/') + third, {}, kNow, 404, QStringLiteral("user_2"));
}

} // namespace
