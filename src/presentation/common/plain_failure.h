#pragma once

#include <QString>

namespace qm {

// A failure's text as a pilot reads it. A transport failure ("Failed to fetch nearby METARs:
// network error: connection refused") becomes plain words naming the service and what to do; any
// other text is already meant for the pilot and comes back unchanged.
class PlainFailure {
public:
    // `service` names what could not be reached, as in "the weather service".
    static QString text(const QString& failure, const QString& service);
    // Whether the text is a transport failure that text() rewrites.
    static bool isConnectionFailure(const QString& failure);
};

} // namespace qm
