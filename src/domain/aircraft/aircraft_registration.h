#pragma once

#include <QString>

#include <optional>

namespace qm {

// The civil registration record of one 24-bit ICAO address, with the display values the traffic
// views use.
struct AircraftRegistration {
    QString icao24;         // upper-case hex, at least six digits ("00000A")
    QString nNumber;        // registration mark without the leading "N"
    QString registrant;     // empty when unknown
    QString mfr;
    QString model;
    QString typeAircraft;   // FAA aircraft type code
    QString registrantType; // carried, not interpreted
    std::optional<int> yearMfr;

    // The address text of a numeric address: upper-case hex, zero-padded to six digits.
    static QString icaoText(qint64 address);

    // "N" followed by the N-number.
    QString tailNumber() const;
    bool hasRegistrant() const;
    // Manufacturer in title case and model, whichever are present ("Cessna 172S").
    QString displayType() const;
    // The aircraft type label of the type code ("Fixed wing single-engine"), or nullopt.
    std::optional<QString> typeAircraftLabel() const;

    bool operator==(const AircraftRegistration&) const = default;
};

} // namespace qm
