#pragma once

#include "domain/common/enum_names.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace qm {

class Row;

enum class AirspaceClass { classB, classC, classD, classE, artcc, moa, restricted, prohibited, other };

template <>
struct EnumNames<AirspaceClass> {
    static constexpr std::string_view type = "AirspaceClass";
    static constexpr std::array<std::string_view, 9> members = {
        "classB", "classC", "classD", "classE", "artcc", "moa", "restricted", "prohibited", "other"};
    static constexpr std::array<std::string_view, 9> labels = {
        "Class B", "Class C", "Class D", "Class E", "ARTCC", "MOA", "Restricted", "Prohibited", "Other"};
};

// Trimmed and upper-cased: "B" or "... CLASS B ..." is class B (and so on for C, D, E);
// "ARTCC", "MOA", "R"/"RESTRICTED", "P"/"PROHIBITED"; anything else (TRACON) is other.
AirspaceClass airspaceClassFromString(const std::optional<QString>& text);

enum class AltitudeReference { msl, agl, sfc, unlimited };

template <>
struct EnumNames<AltitudeReference> {
    static constexpr std::string_view type = "AltitudeReference";
    static constexpr std::array<std::string_view, 4> members = {"msl", "agl", "sfc", "unlimited"};
    static constexpr std::array<std::string_view, 4> labels = {"MSL", "AGL", "SFC", "Unlimited"};
};

// Trimmed and upper-cased: containing "AGL" is agl; "SFC"/"SURFACE" sfc; "UNL"/"UNLIMITED"
// unlimited; anything else, null included, msl.
AltitudeReference altitudeReferenceFromString(const std::optional<QString>& text);

// One airspace volume with its GeoJSON outline. Altitudes in feet.
struct Airspace {
    QString id;
    QString name;
    AirspaceClass airspaceClass = AirspaceClass::other;
    std::optional<int> lowerAltitudeFt;
    std::optional<int> upperAltitudeFt;
    AltitudeReference lowerAltitudeRef = AltitudeReference::msl;
    AltitudeReference upperAltitudeRef = AltitudeReference::msl;
    std::optional<QString> controllingAgency;
    std::optional<QString> localType;
    std::optional<QString> timesOfUse;
    // A GeoJSON geometry object (Polygon or MultiPolygon).
    std::optional<QJsonObject> geometry;

    // A row of the `airspace` table. A missing id, a column of the wrong kind or a geometry
    // that is not a JSON object fails the row with RowTypeError.
    static Airspace fromMap(const Row& row);
    QJsonObject toJson() const;

    // "SFC" for no floor, a zero floor or a surface reference; else as formatAltitude.
    QString lowerAltitudeString() const;
    // "UNL" for no ceiling or an unlimited one; else as formatAltitude (a zero ceiling is "0'").
    QString upperAltitudeString() const;
    // Special-use airspace: MOA, restricted or prohibited.
    bool isSua() const;

    // Above 17999 ft a flight level ("FL181" for 18050); else feet with "'" and " AGL" for
    // AGL references ("4500'", "1200' AGL").
    static QString formatAltitude(int feet, AltitudeReference reference);

    bool operator==(const Airspace&) const = default;
};

} // namespace qm
