#pragma once

#include "core/utils/clock.h"
#include "domain/weather/notam_classification.h"
#include "domain/weather/notam_feature.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace qm {

// One NOTAM as the weather API sends it.
struct Notam {
    QString notamNumber = QStringLiteral("UNKNOWN");
    std::optional<QString> nmsId;
    QString location;
    std::optional<QString> icaoLocation;
    NotamClassification classification = NotamClassification::unknown;
    NotamFeature feature = NotamFeature::unknown;
    QDateTime effectiveStart;
    // None: permanent.
    std::optional<QDateTime> effectiveEnd;
    std::optional<QDateTime> issued;
    // The short text; fullText the complete one when sent.
    QString text;
    std::optional<QString> fullText;
    std::optional<QDateTime> lastUpdated;
    // Flight-level limits as the API writes them, not interpreted.
    std::optional<QString> minimumFl;
    std::optional<QString> maximumFl;
    std::optional<QJsonObject> geometry;

    // Texts must be texts and "geometry" an object; a value of another kind throws
    // JsonFormatError naming the key. The dates take an ISO-8601 text (local time without a
    // zone); anything else, numbers included, is no date, and a missing "effectiveStart" is the
    // clock's now.
    static Notam fromJson(const QJsonObject& json, const Clock& clock);
    // All fifteen keys; absent optional fields as null, classification and feature as codes, the
    // dates as ISO-8601 texts in their own zone.
    QJsonObject toJson() const;

    // The first line of text; over 120 characters it is cut to 120 and "..." added.
    QString summary() const;
    // "03/07 0905Z - PERM" or "... - 03/08 1200Z", in UTC whatever zone the dates were read in.
    QString effectiveDateRange() const;

    bool operator==(const Notam&) const = default;
};

} // namespace qm
