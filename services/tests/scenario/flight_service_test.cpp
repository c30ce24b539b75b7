// The Flight Service stand-in: plans checked the way Flight Service checks them, and moved
// through their states on the clock as the app reads them.
#include "backend/backend_test_fixture.h"
#include "scenario/weather_scenario.h"
#include "weather/flight_service.h"

#include "data/filing/filed_plan_ledger_sync.h"
#include "data/plates/pdf_region_renderer.h"
#include "domain/filing/filing_lifecycle.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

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

namespace {

using namespace qm::services;
using qm::FilingStatus;
namespace fixture = qm::services::testing;

// The ledger the backend answers "filings:listForUser" and "filingAlerts:latestAlertStamp" from,
// through the backend's own functions, read back as the app reads it.
class FilingLedgerTest : public fixture::BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        m_backend->setFilingLedger(&service);
    }
    QString file(const QString& user, const QString& rules, const QDateTime& departure, const QDateTime& now)
    {
        HttpRequest request;
        request.method = "POST";
        request.body = form(plan(rules, departure));
        const ServiceReply reply = service.handle(user, QStringLiteral("/file"), request, now);
        return QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("flightIdentifier")).toString();
    }
    void act(const QString& user, const QString& id, const QString& action, const QDateTime& now)
    {
        HttpRequest get;
        get.method = "GET";
        const QString stamp = QJsonDocument::fromJson(service.handle(user, QLatin1Char('/') + id, get, now).body).object().value(QStringLiteral("versionStamp")).toString();
        HttpRequest request;
        request.method = "POST";
        request.body = form({{QStringLiteral("versionStamp"), stamp}, {QStringLiteral("actualDepartureInstant"), now.toString(Qt::ISODateWithMs)}});
        EXPECT_EQ(service.handle(user, QLatin1Char('/') + id + QLatin1Char('/') + action, request, now).status, 200) << action.toStdString();
    }
    std::vector<qm::FiledPlan> ledgerAt(const QString& user, const QDateTime& now)
    {
        m_clock.setNowMs(now.toMSecsSinceEpoch());
        std::vector<qm::FiledPlan> plans;
        for (const QJsonValue& row : list(user, QStringLiteral("filings:listForUser"), QJsonObject{{QStringLiteral("limit"), 25}})) {
            const std::optional<qm::FiledPlan> plan = qm::FiledPlanLedgerSync::planFromLedgerRow(row.toObject());
            EXPECT_TRUE(plan) << QJsonDocument(row.toObject()).toJson().constData();
            if (plan) {
                plans.push_back(*plan);
            }
        }
        return plans;
    }
    QJsonValue stampAt(const QString& user, const QDateTime& now)
    {
        m_clock.setNowMs(now.toMSecsSinceEpoch());
        return ok(query(user, QStringLiteral("filingAlerts:latestAlertStamp")));
    }

    FlightService service{QSet<QString>{QStringLiteral("KPAO"), QStringLiteral("KRNO")}};
};

TEST_F(FilingLedgerTest, TheLedgerListsThePilotsOwnPlansNewestFirstWithTheirStatusOnTheClock)
{
    const QString ifr = file(fixture::kAlice, QStringLiteral("IFR"), kNow.addSecs(3600), kNow);
    const QString vfr = file(fixture::kAlice, QStringLiteral("VFR"), kNow.addSecs(1800), kNow.addSecs(10));
    file(fixture::kBob, QStringLiteral("VFR"), kNow.addSecs(1800), kNow);

    std::vector<qm::FiledPlan> plans = ledgerAt(fixture::kAlice, kNow.addSecs(20));
    ASSERT_EQ(plans.size(), 2u);
    EXPECT_EQ(plans[0].flightIdentifier, vfr);
    EXPECT_EQ(plans[1].flightIdentifier, ifr);
    EXPECT_EQ(plans[1].status, FilingStatus::filed);
    EXPECT_EQ(plans[1].etdUtc, kNow.addSecs(3600));
    EXPECT_EQ(plans[1].filedAtUtc, kNow);
    EXPECT_EQ(plans[1].rules, QStringLiteral("IFR"));
    EXPECT_EQ(plans[1].departure, QStringLiteral("KPAO"));
    EXPECT_EQ(plans[1].routeString, QStringLiteral("SJC V334 SAC"));
    ASSERT_TRUE(plans[1].filedFields);
    EXPECT_EQ(plans[1].filedFields->value(QStringLiteral("pilotData")), QStringLiteral("J SMITH 5551234"));
    EXPECT_EQ(ledgerAt(fixture::kBob, kNow.addSecs(20)).size(), 1u);

    act(fixture::kAlice, vfr, QStringLiteral("cancel"), kNow.addSecs(60));
    plans = ledgerAt(fixture::kAlice, kNow.addSecs(3700));
    ASSERT_EQ(plans.size(), 2u);
    EXPECT_EQ(plans[0].status, FilingStatus::cancelled);
    EXPECT_EQ(plans[1].status, FilingStatus::active); // IFR goes active at its departure time
    act(fixture::kAlice, ifr, QStringLiteral("close"), kNow.addSecs(7200));
    EXPECT_EQ(ledgerAt(fixture::kAlice, kNow.addSecs(7300))[1].status, FilingStatus::closed);
}

TEST_F(FilingLedgerTest, TheAlertStampIsTheTimeOfFlightServicesNewestMoveUpToNow)
{
    struct Step {
        qint64 at;              // seconds after kNow
        std::optional<qint64> stamp; // seconds after kNow
    };
    EXPECT_TRUE(stampAt(fixture::kAlice, kNow).isNull());
    const QString ifr = file(fixture::kAlice, QStringLiteral("IFR"), kNow.addSecs(3600), kNow);
    const QString vfr = file(fixture::kAlice, QStringLiteral("VFR"), kNow.addSecs(1800), kNow);
    const QString cancelled = file(fixture::kAlice, QStringLiteral("VFR"), kNow.addSecs(600), kNow);
    act(fixture::kAlice, cancelled, QStringLiteral("cancel"), kNow.addSecs(30));
    // The centre's acknowledgement a minute after filing, the IFR plan active at departure, the
    // unactivated VFR plan expired two hours after its time; never the cancelled one's expiry.
    const Step steps[] = {{30, std::nullopt}, {61, 60}, {3599, 60}, {3600, 3600}, {1800 + 7199, 3600}, {1800 + 7200, 1800 + 7200}, {20000, 1800 + 7200}};
    for (const Step& step : steps) {
        const QJsonValue stamp = stampAt(fixture::kAlice, kNow.addSecs(step.at));
        if (step.stamp) {
            EXPECT_EQ(stamp.toDouble(), static_cast<double>(kNow.addSecs(*step.stamp).toMSecsSinceEpoch())) << step.at;
        } else {
            EXPECT_TRUE(stamp.isNull()) << step.at;
        }
    }
    EXPECT_TRUE(stampAt(fixture::kBob, kNow.addSecs(20000)).isNull()) << "another pilot's plans raise no alert";
    // The app's status of the plans at those times agrees with the stamps.
    HttpRequest get;
    get.method = "GET";
    const auto status = [&](const QString& id, qint64 at) {
        return qm::filing_lifecycle::statusFromEnvelope(QJsonDocument::fromJson(service.handle(fixture::kAlice, QLatin1Char('/') + id, get, kNow.addSecs(at)).body).object());
    };
    EXPECT_EQ(status(ifr, 61), FilingStatus::acknowledged);
    EXPECT_EQ(status(vfr, 1800 + 7200), FilingStatus::filed);
    EXPECT_EQ(status(vfr, 1800 + 7201), FilingStatus::expired);
}

// The graphical briefing: a PDF the app's own PDF reader opens, with the route's products in it.
TEST(FlightServiceBriefingPdf, TheRouteBriefingComesAsAPdfWithTheRoutesWeatherAndHazards)
{
    const QDateTime start = QDateTime::currentDateTimeUtc();
    const WeatherScenario scenario(WeatherScenario::Options{WeatherModel::kDefaultSeed, start, ScenarioStations::builtIn()});
    QSet<QString> aerodromes;
    for (const ScenarioStation& station : scenario.stations()) {
        aerodromes.insert(station.id);
    }
    FlightService service(aerodromes, &scenario);
    HttpRequest request;
    request.method = "POST";
    request.body = form({{QStringLiteral("departure"), QStringLiteral("KSFO")}, {QStringLiteral("destination"), QStringLiteral("KRNO")},
        {QStringLiteral("departureInstant"), start.addSecs(3 * 3600).toString(Qt::ISODateWithMs)}});
    const ServiceReply reply = service.handle(QStringLiteral("user_1"), QStringLiteral("/briefing/route/pdf"), request, start);
    ASSERT_EQ(reply.status, 200) << reply.body.left(300).constData();
    EXPECT_EQ(reply.contentType, QByteArrayLiteral("application/pdf"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("briefing.pdf"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(reply.body) == reply.body.size());
    out.close();
    QPdfDocument document;
    ASSERT_EQ(document.load(path), QPdfDocument::Error::None);
    ASSERT_GE(document.pageCount(), 2);
    QString text;
    for (int page = 0; page < document.pageCount(); ++page) {
        text += document.getAllText(page).text() + QLatin1Char('\n');
    }
    const MetarReport& departure = scenario.metar(*scenario.station(QStringLiteral("KSFO")), start);
    for (const QString& wanted : {QStringLiteral("Route briefing KSFO to KRNO"), QStringLiteral("not for navigation"), departure.rawText.left(20),
             QStringLiteral("AIRMET SIERRA"), QStringLiteral("CONVECTIVE SIGMETS"), QStringLiteral("TAF KSFO"), QStringLiteral("NOTAMS: FDC")}) {
        EXPECT_TRUE(text.contains(wanted, Qt::CaseInsensitive)) << wanted.toStdString();
    }
    // Drawn, not only readable: the first page has type on it.
    const QImage page = qm::PdfRegionRenderer::render(path, 0, QSize(612, 792), QRect(0, 0, 612, 792));
    int inked = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            inked += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    EXPECT_GT(inked, 2000) << inked;

    request.body = form({{QStringLiteral("departure"), QStringLiteral("KXYZ")}, {QStringLiteral("destination"), QStringLiteral("KRNO")}});
    const ServiceReply refused = service.handle(QStringLiteral("user_1"), QStringLiteral("/briefing/route/pdf"), request, start);
    EXPECT_EQ(refused.status, 422);
    EXPECT_FALSE(QJsonDocument::fromJson(refused.body).object().value(QStringLiteral("detail")).toString().isEmpty());
}

} // namespace
