#pragma once

#include "domain/aviation/airport.h"
#include "domain/fbo/fbo.h"
#include "domain/fbo/fuel_price.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace qm {

class UrlLauncher;

// The Services tab: the FBOs with their prices (a price row or "Report a price" opens the report
// form), then FUEL, SERVICES & REPAIR, FACILITIES and BASED AIRCRAFT cards from the airport
// record; "No services data available" when there is nothing at all.
class AirportServicesTab : public QWidget {
    Q_OBJECT
public:
    using ReportAction = std::function<void(const Fbo& fbo, std::optional<FuelPrice> price)>;

    AirportServicesTab(const Airport& airport, const std::vector<Fbo>& fbos, bool fbosLoading, UrlLauncher* launcher,
                       const QDateTime& now, ReportAction onReport, QWidget* parent = nullptr);

    // The fuel codes of the airport's text, split at commas, trimmed, empty pieces dropped.
    static QStringList fuelCodes(const QString& fuelTypes);
    // "100LL (Avgas)" for "100LL", ...; an unknown code shows itself.
    static QString fuelLabel(const QString& code);
    static bool hasNothing(const Airport& airport, const std::vector<Fbo>& fbos, bool fbosLoading);
};

} // namespace qm
