#pragma once

#include "domain/common/enum_names.h"
#include "domain/downloads/available_versions_info.h"
#include "domain/downloads/data_manifest.h"

#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace qm {

// What the update service announces: the outcome of a check, and the course of a pre-release
// download. The last two members are sent by nothing yet.
enum class DataUpdateType {
    updateAvailable,
    checkComplete,
    downloadStarted,
    downloadProgress,
    downloadComplete,
    downloadFailed,
    activationReady,
    activated,
};

template <>
struct EnumNames<DataUpdateType> {
    static constexpr std::string_view type = "DataUpdateType";
    static constexpr std::array<std::string_view, 8> members = {"updateAvailable", "checkComplete", "downloadStarted",
                                                                "downloadProgress", "downloadComplete", "downloadFailed",
                                                                "activationReady", "activated"};
};

struct DataUpdateEvent {
    DataUpdateType type = DataUpdateType::checkComplete;
    std::optional<DataManifest> manifest;
    std::optional<QString> message;

    // "DataUpdateEvent(DataUpdateType.x, manifest: <version>, message: <text>)", null for absent.
    QString toString() const
    {
        return QStringLiteral("DataUpdateEvent(") + enumToString(type) + QStringLiteral(", manifest: ") +
               (manifest ? manifest->version : QStringLiteral("null")) + QStringLiteral(", message: ") +
               message.value_or(QStringLiteral("null")) + QLatin1Char(')');
    }
};

// The answer of one update check.
struct DataUpdateResult {
    bool hasUpdate = false;
    std::optional<DataManifest> manifest;
    std::optional<AvailableVersionsInfo> versionsInfo;
    std::optional<QString> error;
};

} // namespace qm
