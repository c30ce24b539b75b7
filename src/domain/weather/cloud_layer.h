#pragma once

#include "domain/common/lenient_json.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace qm {

// One reported cloud layer of a METAR or a TAF change group.
struct CloudLayer {
    // Sky-cover code as sent ("FEW", "SCT", "BKN", "OVC", "VV"); empty when absent.
    QString coverage;
    // Height of the layer base, feet.
    std::optional<int> altitudeFt;
    // Cloud type attached to the layer, such as "CB" or "TCU".
    std::optional<QString> cloudType;

    // "coverage" in text form, "altitudeFt" as a lenient integer, "cloudType" in text form.
    // Throws JsonFormatError for a non-finite or out-of-range height.
    static CloudLayer fromJson(const QJsonObject& json);
    // "coverage" always; "altitudeFt" and "cloudType" only when present.
    QJsonObject toJson() const;

    // A broken or overcast layer (exact, case-sensitive codes), whatever its height.
    bool isCeiling() const;
    // Coverage, height in hundreds of feet in three digits, and a blank and the type: BKN025,
    // OVC008 CB.
    QString description() const;

    bool operator==(const CloudLayer&) const = default;
};

} // namespace qm
