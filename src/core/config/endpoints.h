#pragma once

#include <QString>

namespace qm {

// The hosted services the application talks to. Built in; tests pass their own (a fake server
// on 127.0.0.1) through the constructors of the clients.
struct Endpoints {
    QString dataHost;            // static data sets, versions and manifests
    QString weatherApiHost;      // weather, traffic and filing API; base path "/api/v1"
    QString backendUrl;          // backend deployment ("/api/query", "/api/mutation")
    QString authFrontendApi;     // hosted authentication service's frontend API
    QString authPublishableKey;  // its publishable key (not a secret)
    QString errorTrackingDsn;    // crash reports
    QString shareLinkHost;       // share links "<host>/s#<token>"
    QString streetMapTiles;      // standard "{z}/{x}/{y}.png" street-map tiles
    QString worldImageryTiles;   // imagery tiles for the replay's terrain colours
    QString reachabilityProbeHost; // looked up by name to tell whether the machine is online
    QString flightServiceBriefingHost = QStringLiteral("www.1800wxbrief.com"); // official briefing website, named in warnings

    // The application's built-in settings.
    static const Endpoints& builtIn();
};

} // namespace qm
