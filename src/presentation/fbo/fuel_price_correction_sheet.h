#pragma once

#include "domain/fbo/fuel_price.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

class QWidget;

namespace qm {

class FboRepository;

// The pilot's report of one fuel's price at one FBO, or that the fuel is not available there: a
// form (fuel, service, price, "Fuel not available here"), a confirmation when the price differs
// from the current one by more than 40 %, or, for a pilot who is not signed in, only a prompt
// whose "Sign in" leads to "/login". The report is stored on the device at once and queued.
class FuelPriceCorrectionSheet {
public:
    // `price`: the tapped row (its fuel type is then fixed and its price prefilled), or none from
    // "Report a price". Completes with true when a report was stored, false when the pilot left
    // to sign in, none when dismissed.
    static QCoro::Task<std::optional<bool>> show(QWidget* context, FboRepository& repository, QString airportId,
                                                 std::optional<FuelPrice> price, QString fboName, bool signedIn);
};

} // namespace qm
