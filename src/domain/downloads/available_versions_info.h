#pragma once

#include "domain/downloads/version_summary.h"

#include <QJsonObject>
#include <QString>

#include <vector>

namespace qm {

// The versions list of the aviation data on the data host.
struct AvailableVersionsInfo {
    QString latest; // empty when absent
    std::vector<VersionSummary> versions;

    bool operator==(const AvailableVersionsInfo& other) const = default;

    // The entries that are not current and not expired at now, in list order.
    std::vector<VersionSummary> prereleaseVersions(const QDateTime& now) const;

    // Throws JsonFormatError when an entry lacks a required key.
    static AvailableVersionsInfo fromJson(const QJsonObject& json);
};

} // namespace qm
