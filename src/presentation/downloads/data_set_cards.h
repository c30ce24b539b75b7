#pragma once

#include "presentation/downloads/data_event.h"
#include "presentation/downloads/data_state.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace qm {

// The cards of the data sets on the data screen (aviation database, charts, terrain, FBO) and a
// plates state's row: what is installed, its size, and the button that queues its download.
class DataSetCards {
public:
    using Send = std::function<void(const DataEvent&)>;

    // `now` dates the validity line.
    static QWidget* aviation(const DataState& s, const QDateTime& now, const Send& send);
    static QWidget* chart(const DataState& s, DownloadType type, const Send& send);
    // Terrain or FBO data.
    static QWidget* simple(const DataState& s, DownloadType type, const Send& send);
    // `askDelete` asks before a state's plates are deleted.
    static QWidget* plateRow(const DataState& s, const QString& code, const PlatesBundleInfo* info, const Send& send,
                             const std::function<void(const QString&)>& askDelete);
    // "2025-03-05", "Unknown" without a date.
    static QString formatDate(const std::optional<QDateTime>& date);
    // Whether an installed chart version is older than the manifest's (whole numbers when both
    // are, as the repository compares).
    static bool chartNewer(const QString& installed, const QString& latest);

private:
    static QWidget* downloadButton(const DataState& s, DownloadType type, bool hasUpdate, const QString& key, bool filled, const Send& send);
};

} // namespace qm
