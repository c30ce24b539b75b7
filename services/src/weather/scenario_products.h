#pragma once

#include "common/service_reply.h"
#include "scenario/weather_scenario.h"
#include "server/http_request.h"

#include <QDateTime>
#include <QJsonValue>

#include <QHash>

#include <mutex>
#include <optional>

namespace qm::services {

// The weather API's products answered from the scenario: what is asked by a path below
// "/api/v1" and its query, at a time. Nothing for a path that names no scenario product, an
// error reply for a question that makes no sense (a bad number, an unknown level).
class ScenarioProducts {
public:
    explicit ScenarioProducts(const WeatherScenario& scenario) : m_scenario(scenario) {}

    std::optional<ServiceReply> answer(const QString& path, const HttpRequest& request, const QDateTime& now) const;
    // The scene's aircraft around the asked position: {"aircraft": [...], "warming": false}.
    static ServiceReply traffic(const HttpRequest& request, const QDateTime& now);

private:
    ServiceReply metars(const HttpRequest& request, const QDateTime& now, bool nearest) const;
    ServiceReply tafs(const HttpRequest& request, bool nearest) const;
    ServiceReply winds(const HttpRequest& request, const QDateTime& now) const;
    ServiceReply sigmets(const QDateTime& now) const;
    ServiceReply outlook(const HttpRequest& request) const;
    ServiceReply tfrs(const HttpRequest& request, const QDateTime& now) const;
    ServiceReply notams(const HttpRequest& request, const QString& path, const QDateTime& now) const;
    ServiceReply pireps(const HttpRequest& request, const QDateTime& now) const;
    ServiceReply windGrid(const HttpRequest& request, const QDateTime& now) const;
    ServiceReply cloudVis(const QString& hourText, const QDateTime& now) const;
    // The archive of an hour as a later run writes it, made once and kept.
    QByteArray laterRunArchive(int run, int hour) const;
    ServiceReply cloudVisPoint(const HttpRequest& request, const QDateTime& now) const;
    // A z/x/y tile of a layer ("composite/7/20/49.png", "ceiling/...") at a forecast hour.
    ServiceReply radarTile(const QString& path, int hour) const;
    ServiceReply wmsTile(const QString& id, const HttpRequest& request, const QDateTime& now) const;

    std::vector<const ScenarioStation*> listed(const HttpRequest& request) const;
    // The stations a METAR or TAF request names, or those around its position.
    std::optional<std::vector<const ScenarioStation*>> asked(const HttpRequest& request, bool nearest) const;
    std::optional<std::vector<const ScenarioStation*>> around(const HttpRequest& request, double defaultRadiusNm) const;
    int forecastHour(const HttpRequest& request, const QDateTime& now) const;

    const WeatherScenario& m_scenario;
    // At most an archive per run and hour of the scenario's day.
    mutable std::mutex m_archivesMutex;
    mutable QHash<int, QByteArray> m_laterRunArchives;
};

} // namespace qm::services
