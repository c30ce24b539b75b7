#pragma once

#include "auth/session_tokens.h"
#include "server/host_reply.h"
#include "server/http_request.h"

namespace qm::services {

// The weather API host below "/api/v1": weather products, internet traffic and filing, each
// call with the pilot's bearer token. Until a weather scenario is loaded every product answers
// the {"success", "data", "error"} envelope with no data: empty lists and maps, no outlook, no
// radar or grid tiles; traffic has no aircraft and filing says Flight Service is not reachable
// from here.
class WeatherApiService {
public:
    explicit WeatherApiService(const SessionTokens& tokens) : m_tokens(tokens) {}

    HostReply handle(const HttpRequest& request) const;
    static ServiceReply envelopeError(int status, const QString& message);

private:
    const SessionTokens& m_tokens;
};

} // namespace qm::services
