#pragma once

#include "auth/session_tokens.h"
#include "server/services_options.h"

#include <QMap>

#include <memory>
#include <vector>

namespace qm::services {

class ServiceHost;
class AuthFrontendService;
class BackendRouter;
class DataHostService;
class WeatherApiService;
class WeatherScenario;
class ErrorTrackingService;
class TileService;

// Every service the options ask for, each on its own port: built and bound by start(), stopped
// in reverse order by stop() (or the destructor).
class ServicesRunner {
public:
    explicit ServicesRunner(ServicesOptions options);
    ~ServicesRunner();

    // Binds and starts; false with a message when a port is taken or the data folder unusable.
    bool start(QString* message);
    void stop();
    // The bound port of each running service.
    QMap<QString, quint16> ports() const;

private:
    bool writePortsFile(QString* message) const;

    ServicesOptions m_options;
    std::unique_ptr<SessionTokens> m_tokens;
    std::unique_ptr<AuthFrontendService> m_auth;
    std::unique_ptr<BackendRouter> m_backend;
    std::unique_ptr<DataHostService> m_data;
    std::unique_ptr<WeatherScenario> m_scenario;
    std::unique_ptr<WeatherApiService> m_weather;
    std::unique_ptr<ErrorTrackingService> m_errors;
    std::unique_ptr<TileService> m_tiles;
    std::vector<std::unique_ptr<ServiceHost>> m_hosts;
};

} // namespace qm::services
