#include "server/services_runner.h"

#include "auth/auth_frontend_service.h"
#include "common/json_reply.h"
#include "data_host/data_host_service.h"
#include "errors/error_tracking_service.h"
#include "server/backend_router.h"
#include "server/service_host.h"
#include "tiles/tile_service.h"
#include "scenario/scenario_stations.h"
#include "scenario/weather_scenario.h"
#include "weather/weather_api_service.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <exception>

namespace qm::services {
namespace {

ServiceReply plainError(int status, const QString&)
{
    ServiceReply reply;
    reply.status = status;
    reply.contentType = QByteArrayLiteral("text/plain");
    return reply;
}

ServiceReply authError(int status, const QString& message)
{
    return AuthFrontendService::error(status, status == 413 ? QStringLiteral("request_body_too_large") : QStringLiteral("request_body_invalid"), message);
}

} // namespace

ServicesRunner::ServicesRunner(ServicesOptions options) : m_options(std::move(options)) {}

ServicesRunner::~ServicesRunner() { stop(); }

bool ServicesRunner::start(QString* message)
{
    try {
        m_tokens = std::make_unique<SessionTokens>(SessionTokens::openInFolder(m_options.dataDir, m_options.tokenLifetimeSeconds));
        QDir().mkpath(m_options.packDir);
        ServiceHost::Limits limits;
        ServiceHost::Limits files = limits;
        files.serialised = false;
        for (const QString& name : ServicesOptions::serviceNames()) {
            if (!m_options.runs(name)) {
                continue;
            }
            std::unique_ptr<ServiceHost> host;
            if (name == QLatin1String("auth")) {
                m_auth = std::make_unique<AuthFrontendService>(m_options.dataDir, *m_tokens);
                host = std::make_unique<ServiceHost>(name, [this](const HttpRequest& r) { return m_auth->handle(r); }, authError, limits);
            } else if (name == QLatin1String("backend")) {
                m_backend = std::make_unique<BackendRouter>(QDir(m_options.dataDir).filePath(QStringLiteral("backend.db")), *m_tokens);
                ServiceHost::Limits backend = limits;
                backend.maxBodyBytes = BackendRouter::kMaxBatchBytes;
                host = std::make_unique<ServiceHost>(name, [this](const HttpRequest& r) { return m_backend->handle(r); }, BackendRouter::error, backend);
            } else if (name == QLatin1String("data")) {
                m_data = std::make_unique<DataHostService>(m_options.packDir);
                host = std::make_unique<ServiceHost>(name, [this](const HttpRequest& r) { return m_data->handle(r); }, plainError, files);
            } else if (name == QLatin1String("weather")) {
                WeatherScenario::Options scenario;
                scenario.seed = m_options.weatherSeed.value_or(WeatherModel::kDefaultSeed);
                scenario.start = QDateTime::currentDateTimeUtc().addSecs(-3600LL * m_options.weatherStartedHoursAgo);
                scenario.stations = ScenarioStations::load(m_options.packDir, ScenarioRegion(), &scenario.airways);
                m_scenario = std::make_unique<WeatherScenario>(std::move(scenario));
                m_weather = std::make_unique<WeatherApiService>(*m_tokens, m_scenario.get());
                host = std::make_unique<ServiceHost>(name, [this](const HttpRequest& r) { return m_weather->handle(r); },
                                                     WeatherApiService::envelopeError, files);
            } else if (name == QLatin1String("errors")) {
                m_errors = std::make_unique<ErrorTrackingService>(m_options.dataDir);
                host = std::make_unique<ServiceHost>(name, [this](const HttpRequest& r) { return m_errors->handle(r); }, detailReply, limits);
            } else if (name == QLatin1String("tiles")) {
                m_tiles = std::make_unique<TileService>(m_options.tilesDir);
                host = std::make_unique<ServiceHost>(name, [this](const HttpRequest& r) { return m_tiles->handle(r); }, plainError, files);
            }
            const quint16 port = m_options.ports.value(name);
            if (!host->bind(port)) {
                *message = QStringLiteral("cannot listen on 127.0.0.1:%1 for %2 (is another copy running?)").arg(port).arg(name);
                stop();
                return false;
            }
            m_hosts.push_back(std::move(host));
        }
    } catch (const std::exception& error) {
        *message = QString::fromUtf8(error.what());
        stop();
        return false;
    }
    // The backend tells the app of the plans filed with Flight Service, as the hosted one does.
    if (m_backend && m_weather) {
        m_backend->setFilingLedger(m_weather->filingLedger());
    }
    for (const auto& host : m_hosts) {
        host->start();
    }
    return writePortsFile(message);
}

void ServicesRunner::stop()
{
    // All at once: each host may wait out a client's kept-alive connection before it ends.
    for (const auto& host : m_hosts) {
        host->stopListening();
    }
    for (auto it = m_hosts.rbegin(); it != m_hosts.rend(); ++it) {
        (*it)->stop();
    }
    m_hosts.clear();
}

QMap<QString, quint16> ServicesRunner::ports() const
{
    QMap<QString, quint16> ports;
    for (const auto& host : m_hosts) {
        ports.insert(host->name(), host->port());
    }
    return ports;
}

bool ServicesRunner::writePortsFile(QString* message) const
{
    if (m_options.portsFile.isEmpty()) {
        return true;
    }
    QJsonObject json;
    const auto bound = ports();
    for (auto it = bound.begin(); it != bound.end(); ++it) {
        json.insert(it.key(), it.value());
    }
    QSaveFile file(m_options.portsFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(json).toJson()) < 0 || !file.commit()) {
        *message = QStringLiteral("cannot write the ports file ") + m_options.portsFile;
        return false;
    }
    return true;
}

} // namespace qm::services
