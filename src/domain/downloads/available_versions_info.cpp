#include "domain/downloads/available_versions_info.h"

#include "domain/common/lenient_json.h"

#include <QJsonArray>

namespace qm {

std::vector<VersionSummary> AvailableVersionsInfo::prereleaseVersions(const QDateTime& now) const
{
    std::vector<VersionSummary> out;
    for (const VersionSummary& v : versions) {
        if (!v.isCurrent && !v.isExpired(now)) {
            out.push_back(v);
        }
    }
    return out;
}

AvailableVersionsInfo AvailableVersionsInfo::fromJson(const QJsonObject& json)
{
    AvailableVersionsInfo info;
    const QJsonValue latest = json.value(QStringLiteral("latest"));
    if (latest.isString()) {
        info.latest = latest.toString();
    }
    const QJsonArray versions = json.value(QStringLiteral("versions")).toArray();
    for (qsizetype i = 0; i < versions.size(); ++i) {
        if (!versions[i].isObject()) {
            throw JsonFormatError(QStringLiteral("\"versions\"[%1]: expected an object").arg(i));
        }
        info.versions.push_back(VersionSummary::fromJson(versions[i].toObject()));
    }
    return info;
}

} // namespace qm
