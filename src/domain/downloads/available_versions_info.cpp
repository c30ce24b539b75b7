/*
 * Reads a versions list from raw bytes and picks out its prerelease entries. fromDocument checks
 * the byte size, parses and passes the object to fromJson, which checks the entry count before
 * reserving memory or reading entries. A bad entry fails the whole list, so callers get a complete
 * list or an exception.
 */
#include "domain/downloads/available_versions_info.h"

#include "domain/common/lenient_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace qm {

// The caller supplies the time, so every entry is judged against the same instant. The result
// holds copies and stays usable after this list changes.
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
    // A "latest" of another kind is treated like an absent one and does not fail the list.
    if (latest.isString()) {
        info.latest = latest.toString();
    }
    // toArray() gives an empty array when the key is absent or holds another kind, so that case
    // yields no entries.
    const QJsonArray versions = json.value(QStringLiteral("versions")).toArray();
    // Exactly 1000 entries are accepted; 1001 are refused.
    if (versions.size() > kMaxVersions) {
        throw JsonFormatError(QStringLiteral("\"versions\" holds %1 entries, more than the %2 a versions list may hold")
                                  .arg(versions.size())
                                  .arg(kMaxVersions));
    }
    info.versions.reserve(static_cast<std::size_t>(versions.size()));
    for (qsizetype i = 0; i < versions.size(); ++i) {
        if (!versions[i].isObject()) {
            throw JsonFormatError(QStringLiteral("\"versions\"[%1]: expected an object").arg(i));
        }
        info.versions.push_back(VersionSummary::fromJson(versions[i].toObject()));
    }
    return info;
}

AvailableVersionsInfo AvailableVersionsInfo::fromDocument(const QByteArray& bytes)
{
    if (bytes.size() > kMaxDocumentBytes) {
        throw JsonFormatError(QStringLiteral("versions.json is %1 bytes, more than the %2 it may be").arg(bytes.size()).arg(kMaxDocumentBytes));
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // A failed parse leaves a null document, so this one test catches both broken JSON and a valid
    // document whose top level is an array.
    if (!document.isObject()) {
        throw JsonFormatError(QStringLiteral("versions.json is not a JSON object: ") + error.errorString());
    }
    return fromJson(document.object());
}

} // namespace qm
