#pragma once

#include "domain/aviation/airport.h"

#include <QWidget>

#include <functional>

namespace qm {

// The chosen airport under the search field: back to the search, the identifier (with "TWR" at a
// towered field), the name, and the button that puts the airport on the map's route.
class AirportSelectedBar : public QWidget {
    Q_OBJECT
public:
    AirportSelectedBar(const Airport& airport, const QString& displayId, std::function<void()> onBack, QWidget* parent = nullptr);

    // "/map?addAirport=KSEA&lat=47.449&lng=-122.309", the query built by QUrlQuery.
    static QString addToRouteLocation(const Airport& airport, const QString& displayId);
};

} // namespace qm
