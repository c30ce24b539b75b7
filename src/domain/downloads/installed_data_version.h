#pragma once

#include "domain/common/enum_names.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <array>
#include <string_view>

namespace qm {

class JsonTextWriter;

// Lifecycle of one installed or pending version of a data set.
enum class DataVersionStatus { pending, downloaded, active, expired };

template <>
struct EnumNames<DataVersionStatus> {
    static constexpr std::string_view type = "DataVersionStatus";
    static constexpr std::array<std::string_view, 4> members = {"pending", "downloaded", "active", "expired"};
};

// One installed or pending version of a data set (an aviation cycle, terrain, FBO, registry).
struct InstalledDataVersion {
    QString version;
    QString cycleId; // empty where the data set has no cycle
    QDateTime effectiveDate;
    QDateTime expirationDate;
    QDateTime downloadedAt;
    DataVersionStatus status = DataVersionStatus::pending;
    QString filePath;

    bool operator==(const InstalledDataVersion& other) const = default;

    // now strictly after the expiration date.
    bool isExpired(const QDateTime& now) const;
    // now at or after the effective date, or on the same calendar day (now in local time, the
    // effective date in the zone it was read in): a version effective later today is usable.
    bool isEffective(const QDateTime& now) const;
    // Whole days from now to the effective date, truncated toward zero.
    qint64 daysUntilEffective(const QDateTime& now) const;

    InstalledDataVersion copyWith(DataVersionStatus newStatus) const
    {
        InstalledDataVersion copy = *this;
        copy.status = newStatus;
        return copy;
    }

    void writeJson(JsonTextWriter& writer) const;
    // Throws JsonFormatError: every text key is required (a missing "cycle_id" fails), the three
    // dates must parse; a missing or unknown "status" reads as pending.
    static InstalledDataVersion fromJson(const QJsonObject& json);
};

} // namespace qm
