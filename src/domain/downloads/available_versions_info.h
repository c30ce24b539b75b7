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

    // A list goes back a few years of cycles; these bounds are far above any real one, so that a
    // hostile list cannot take seconds and gigabytes to read.
    static constexpr qsizetype kMaxVersions = 1'000;
    static constexpr qsizetype kMaxDocumentBytes = 1024 * 1024;

    // Throws JsonFormatError when an entry lacks a required key or there are more than
    // kMaxVersions entries.
    static AvailableVersionsInfo fromJson(const QJsonObject& json);
    // The list as the host sends it: refused with JsonFormatError, before it is decoded, when it
    // is larger than kMaxDocumentBytes; likewise when it is no JSON object.
    static AvailableVersionsInfo fromDocument(const QByteArray& bytes);
};

} // namespace qm
