#pragma once

#include "core/utils/lat_lng.h"
#include "domain/common/enum_names.h"

#include <QString>

#include <optional>

namespace qm {

enum class NavaidType { vor, vorDme, vortac, tacan, ndb, ndbDme, dme, unknown };

template <>
struct EnumNames<NavaidType> {
    static constexpr std::string_view type = "NavaidType";
    static constexpr std::array<std::string_view, 8> members = {
        "vor", "vorDme", "vortac", "tacan", "ndb", "ndbDme", "dme", "unknown"};
    static constexpr std::array<std::string_view, 8> stored = {
        "VOR", "VOR-DME", "VORTAC", "TACAN", "NDB", "NDB-DME", "DME", "UNKNOWN"};
};

// Upper-cased with every "-" and blank removed, then matched exactly ("vor-dme" and "VOR DME"
// are vorDme); anything else, "VOR/DME" included, is unknown.
NavaidType navaidTypeFromString(const std::optional<QString>& text);

// A radio navigation aid. Frequency as stored (MHz for VORs, kHz for NDBs), elevation in feet.
struct Navaid {
    QString id;
    QString name;
    NavaidType type = NavaidType::unknown;
    LatLng location;
    std::optional<double> frequency;
    std::optional<QString> channel;
    std::optional<int> elevation;
    std::optional<QString> magneticVariation;
    std::optional<QString> artccId;
    std::optional<QString> state;

    // "Navaid(DEN: Denver - vortac)", for logs.
    QString toString() const;

    bool operator==(const Navaid&) const = default;
};

} // namespace qm
