#pragma once

#include "domain/common/enum_names.h"

#include <QString>

#include <optional>

namespace qm {

// Convective outlook risk levels in severity order, lowest first (compared with < and >).
enum class ConvectiveRisk { none, tstm, marginal, slight, enhanced, moderate, high };

// Stored: what JSON holds and the legend prints. Labels: the long names.
template <>
struct EnumNames<ConvectiveRisk> {
    static constexpr std::string_view type = "ConvectiveRisk";
    static constexpr std::array<std::string_view, 7> members = {"none", "tstm", "marginal", "slight", "enhanced", "moderate", "high"};
    static constexpr std::array<std::string_view, 7> stored = {"NONE", "TSTM", "MRGL", "SLGT", "ENH", "MDT", "HIGH"};
    static constexpr std::array<std::string_view, 7> labels = {
        "None", "General Thunderstorms", "Marginal Risk", "Slight Risk", "Enhanced Risk", "Moderate Risk", "High Risk"};
};

// Upper-cased, then the stored texts and the long names ("SLIGHT", "GENTSTMS", ...); anything
// else, and no text, is none.
ConvectiveRisk convectiveRiskFromString(const std::optional<QString>& text);

// What a pilot should make of a risk level; the map's area sheet and the route briefing say the same.
QString convectiveRiskAdvice(ConvectiveRisk risk);

} // namespace qm
