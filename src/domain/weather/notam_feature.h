#pragma once

#include "domain/common/enum_names.h"

#include <QString>

#include <optional>

namespace qm {

// What a NOTAM is about.
enum class NotamFeature { rwy, twy, apron, ad, obst, nav, com, svc, airspace, unknown };

template <>
struct EnumNames<NotamFeature> {
    static constexpr std::string_view type = "NotamFeature";
    static constexpr std::array<std::string_view, 10> members = {
        "rwy", "twy", "apron", "ad", "obst", "nav", "com", "svc", "airspace", "unknown"};
    static constexpr std::array<std::string_view, 10> stored = {
        "RWY", "TWY", "APRON", "AD", "OBST", "NAV", "COM", "SVC", "AIRSPACE", "UNKNOWN"};
    static constexpr std::array<std::string_view, 10> labels = {"Runway",         "Taxiway",        "Apron/Ramp", "Aerodrome", "Obstacle",
                                                                "Navigation Aid", "Communications", "Services",   "Airspace",  "Other"};
};

// Upper-cased and compared whole with the stored texts (no trimming); no match, and no text, is
// unknown.
NotamFeature notamFeatureFromString(const std::optional<QString>& text);

} // namespace qm
