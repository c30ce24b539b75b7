#pragma once

#include "core/error/result.h"
#include "domain/downloads/chart_manifest.h"
#include "domain/downloads/data_manifest.h"
#include "domain/downloads/installed_data.h"

#include <qcoro/qcorotask.h>

#include <QStringList>

#include <functional>

namespace qm {

// The installed data sets and their downloads, for the data state holder.
class DataRepository {
public:
    virtual ~DataRepository() = default;

    virtual QCoro::Task<Result<InstalledData>> getInstalledData() = 0;
    virtual QCoro::Task<Result<void>> saveInstalledData(InstalledData data) = 0;
    // Reads, changes and writes the record as one step that no other write of it interleaves with.
    virtual QCoro::Task<Result<InstalledData>> updateInstalledData(std::function<InstalledData(InstalledData)> change) = 0;
    virtual QCoro::Task<Result<DataManifest>> getLatestDataManifest() = 0;
    virtual QCoro::Task<Result<ChartManifest>> getLatestChartsManifest() = 0;
    virtual QCoro::Task<Result<bool>> isAviationDataUpdateAvailable() = 0;
    virtual QCoro::Task<Result<bool>> isChartsUpdateAvailable() = 0;
    // Reports each fraction (0 to 0.8 transferring, 0.85, 0.95, 1.0) or one -1.0 on failure; the
    // task ends after the import and the record are written.
    virtual QCoro::Task<void> downloadAviationData(DataManifest manifest, std::function<void(double)> onProgress) = 0;
    virtual QCoro::Task<Result<void>> activatePendingData(QString dataType) = 0;
    virtual QCoro::Task<Result<QStringList>> cleanupExpiredData() = 0;
    virtual QCoro::Task<Result<void>> deleteAllData() = 0;
};

} // namespace qm
