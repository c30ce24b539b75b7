// Every product of the scenario read by the application's own models and written back by them:
// each field the service sends is one the app reads, with the same value, so no field is lost
// on the way (a misspelt key or a number sent as text would vanish here silently otherwise).
#include "scenario/advisories.h"
#include "scenario/grid_products.h"
#include "scenario/notices.h"
#include "scenario/weather_scenario.h"

#include "core/utils/clock.h"
#include "domain/weather/convective_outlook.h"
#include "domain/weather/metar.h"
#include "domain/weather/notam.h"
#include "domain/weather/pirep.h"
#include "domain/weather/sigmet.h"
#include "domain/weather/taf.h"
#include "domain/weather/tfr.h"
#include "domain/weather/winds_aloft_forecast.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <functional>
#include <memory>

namespace {

using namespace qm::services;

const QDateTime kReadBackStart(QDate(2026, 12, 19), QTime(15, 20), Qt::UTC);

// Times are compared as instants: the app writes its own ISO form ("…Z" or with milliseconds).
bool sameInstant(const QString& a, const QString& b)
{
    const QDateTime left = QDateTime::fromString(a, Qt::ISODateWithMs);
    const QDateTime right = QDateTime::fromString(b, Qt::ISODateWithMs);
    return left.isValid() && right.isValid() && left == right;
}

// Every key of what the service sent, at any depth, is in what the app wrote back, with an
// equal value. Keys the app has no use for are named in ignored ("metarType"); a path names
// where a difference is.
void expectReadWhole(const QJsonValue& sent, const QJsonValue& readBack, const QStringList& ignored, const QString& path, QStringList& lost)
{
    if (sent.isObject()) {
        const QJsonObject object = sent.toObject();
        const QJsonObject back = readBack.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString at = path + QLatin1Char('.') + it.key();
            if (ignored.contains(it.key()) || ignored.contains(at)) {
                continue;
            }
            if (!back.contains(it.key())) {
                // An absent value and a null one say the same.
                if (!it.value().isNull()) {
                    lost.append(at + QStringLiteral(" is not read"));
                }
                continue;
            }
            expectReadWhole(it.value(), back.value(it.key()), ignored, at, lost);
        }
        return;
    }
    if (sent.isArray()) {
        const QJsonArray array = sent.toArray();
        const QJsonArray back = readBack.toArray();
        if (array.size() != back.size()) {
            lost.append(path + QStringLiteral(" has %1 items, read back %2").arg(array.size()).arg(back.size()));
            return;
        }
        for (qsizetype i = 0; i < array.size(); ++i) {
            expectReadWhole(array.at(i), back.at(i), ignored, path + QStringLiteral("[%1]").arg(i), lost);
        }
        return;
    }
    if (sent.isDouble() && readBack.isDouble()) {
        if (std::abs(sent.toDouble() - readBack.toDouble()) > 1e-9 * std::max(1.0, std::abs(sent.toDouble()))) {
            lost.append(path + QStringLiteral(" %1 read as %2").arg(sent.toDouble()).arg(readBack.toDouble()));
        }
        return;
    }
    if (sent.isString() && readBack.isString() && (sent == readBack || sameInstant(sent.toString(), readBack.toString()))) {
        return;
    }
    if (sent != readBack) {
        lost.append(path + QStringLiteral(" %1 read as %2")
                               .arg(QString::fromUtf8(QJsonDocument(QJsonArray{sent}).toJson(QJsonDocument::Compact)),
                                    QString::fromUtf8(QJsonDocument(QJsonArray{readBack}).toJson(QJsonDocument::Compact))));
    }
}

QStringList lostFields(const QJsonObject& sent, const QJsonObject& readBack, const QStringList& ignored = {})
{
    QStringList lost;
    expectReadWhole(sent, readBack, ignored, QString(), lost);
    return lost;
}

class ScenarioReadBackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_scenario = new WeatherScenario(WeatherScenario::Options{WeatherModel::kDefaultSeed, kReadBackStart, ScenarioStations::builtIn()});
    }
    static void TearDownTestSuite()
    {
        delete s_scenario;
        s_scenario = nullptr;
    }
    static const WeatherScenario& scenario() { return *s_scenario; }

    qm::ManualClock clock{kReadBackStart.toMSecsSinceEpoch()};

private:
    static inline WeatherScenario* s_scenario = nullptr;
};

TEST_F(ScenarioReadBackTest, EveryStationsReportsAndForecastsReadBackWhole)
{
    int tafs = 0;
    for (const ScenarioStation& station : scenario().stations()) {
        for (const int hour : {0, 7, 13}) {
            const QJsonObject& sent = scenario().routineMetar(station, hour).json;
            // The report type is the raw text's first word; the app reads it from there.
            const QStringList lost = lostFields(sent, qm::Metar::fromJson(sent, clock).toJson(), {QStringLiteral("metarType")});
            EXPECT_TRUE(lost.isEmpty()) << station.id.toStdString() << " METAR: " << lost.join(QStringLiteral("; ")).toStdString();
        }
        if (const TafReport* taf = scenario().taf(station)) {
            ++tafs;
            const QStringList lost = lostFields(taf->json, qm::Taf::fromJson(taf->json).toJson());
            EXPECT_TRUE(lost.isEmpty()) << station.id.toStdString() << " TAF: " << lost.join(QStringLiteral("; ")).toStdString();
        }
        if (station.forecasts) {
            const QJsonObject sent = GridProducts::windsAloft(scenario().model(), station, 6);
            const QStringList lost = lostFields(sent, qm::WindsAloftForecast::fromJson(sent, clock).toJson());
            EXPECT_TRUE(lost.isEmpty()) << station.id.toStdString() << " winds aloft: " << lost.join(QStringLiteral("; ")).toStdString();
        }
    }
    EXPECT_GT(tafs, 0);
}

TEST_F(ScenarioReadBackTest, EveryAdvisoryReportNoticeAndOutlookReadsBackWhole)
{
    struct Product {
        const char* name;
        QJsonArray sent;
        std::function<QJsonObject(const QJsonObject&)> readBack;
    };
    QJsonArray advisories;
    for (const Advisory& advisory : scenario().advisories()) {
        advisories.append(advisory.json);
    }
    QJsonArray reports;
    for (const int hour : {0, 9, 14}) {
        for (const QJsonValue& report : Advisories::pilotReports(scenario().model(), hour)) {
            reports.append(report);
        }
    }
    QJsonArray outlooks;
    for (int day = 1; day <= 3; ++day) {
        outlooks.append(Notices::convectiveOutlook(scenario().model(), day));
    }
    const std::vector<Product> products{
        {"SIGMET/AIRMET", advisories, [](const QJsonObject& o) { return qm::Sigmet::fromJson(o).toJson(); }},
        {"PIREP", reports, [](const QJsonObject& o) { return qm::Pirep::fromJson(o).toJson(); }},
        {"TFR", Notices::tfrs(scenario().model()), [this](const QJsonObject& o) { return qm::Tfr::fromJson(o, clock).toJson(); }},
        {"NOTAM", Notices::notams(scenario().model()), [this](const QJsonObject& o) { return qm::Notam::fromJson(o, clock).toJson(); }},
        {"outlook", outlooks, [this](const QJsonObject& o) { return qm::ConvectiveOutlook::fromJson(o, clock).toJson(); }},
    };
    for (const Product& product : products) {
        EXPECT_FALSE(product.sent.isEmpty()) << product.name;
        for (const QJsonValue& value : product.sent) {
            const QStringList lost = lostFields(value.toObject(), product.readBack(value.toObject()));
            EXPECT_TRUE(lost.isEmpty()) << product.name << ": " << lost.join(QStringLiteral("; ")).toStdString() << "\nin "
                                        << QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).left(400).constData();
        }
    }
}

} // namespace
