#pragma once

#include "auth/session_tokens.h"
#include "server/host_reply.h"
#include "server/http_request.h"
#include "weather/flight_service.h"
#include "weather/scenario_products.h"

#include <memory>
#include <optional>

namespace qm::services {

// The weather API host below "/api/v1": weather products, internet traffic and filing, each
// call with the pilot's bearer token. The products come from the weather scenario; a product
// the scenario does not make (and every one without a scenario) answers the {"success", "data",
// "error"} envelope with no data: empty lists and maps, no outlook, no radar or grid tiles;
// traffic has no aircraft. Filing goes to the Flight Service stand-in, or without a scenario
// says Flight Service is not reachable from here.
class WeatherApiService {
public:
    explicit WeatherApiService(const SessionTokens& tokens, const WeatherScenario* scenario = nullptr) : m_tokens(tokens)
    {
        if (scenario) {
            m_products.emplace(*scenario);
            QSet<QString> aerodromes;
            for (const ScenarioStation& station : scenario->stations()) {
                aerodromes.insert(station.id);
            }
            m_filing = std::make_unique<FlightService>(std::move(aerodromes), scenario);
        }
    }

    HostReply handle(const HttpRequest& request) const;
    // Flight Service's ledger of filed plans for the backend, with a scenario.
    const FilingLedger* filingLedger() const { return m_filing.get(); }
    static ServiceReply envelope(const QJsonValue& data);
    static ServiceReply envelopeError(int status, const QString& message);

private:
    const SessionTokens& m_tokens;
    std::optional<ScenarioProducts> m_products;
    std::unique_ptr<FlightService> m_filing;
};

} // namespace qm::services
