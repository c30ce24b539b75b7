#pragma once

#include "domain/aircraft/aircraft_registration.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace qm {

// Which civil registration belongs to a 24-bit ICAO address.
class RegistryLocalDataSource {
public:
    virtual ~RegistryLocalDataSource() = default;
    // The address as hexadecimal text (either case, blanks around allowed); nullopt when unknown.
    virtual QCoro::Task<std::optional<AircraftRegistration>> lookupByIcao(QString icaoHex) = 0;
    virtual QCoro::Task<void> close() = 0;
};

} // namespace qm
