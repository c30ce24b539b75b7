#pragma once

#include "domain/common/enum_names.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace qm {

// The data sets the holder downloads, in the order the queue dispatches on.
enum class DownloadType {
    none,
    aviationData,
    preReleaseData,
    vfrCharts,
    ifrLowCharts,
    ifrHighCharts,
    platesState,
    terrainData,
    fboData,
    registryData,
};

template <>
struct EnumNames<DownloadType> {
    static constexpr std::string_view type = "DownloadType";
    static constexpr std::array<std::string_view, 10> members = {"none",         "aviationData", "preReleaseData", "vfrCharts",
                                                                 "ifrLowCharts", "ifrHighCharts", "platesState",   "terrainData",
                                                                 "fboData",      "registryData"};
};

// "Aviation Database", "Plates (TX)", … ("" for none).
QString downloadTypeDisplayName(DownloadType type, const std::optional<QString>& stateCode = std::nullopt);

// One waiting download of the queue.
struct QueuedDownload {
    QString id;
    DownloadType type = DownloadType::none;
    std::optional<QString> stateCode;
    QDateTime queuedAt;

    QString displayName() const { return downloadTypeDisplayName(type, stateCode); }
    bool operator==(const QueuedDownload&) const = default;
};

} // namespace qm
