#pragma once

#include "domain/downloads/available_versions_info.h"
#include "domain/downloads/chart_manifest.h"
#include "domain/downloads/data_manifest.h"
#include "domain/downloads/installed_data.h"
#include "domain/plates/plate_state_bundle.h"
#include "domain/plates/plates_manifest.h"
#include "presentation/downloads/download_type.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace qm {

class DataRepositoryImpl;
class DataUpdateService;
class PlatesDownloadService;

// What an update check found; a part that could not be read is none (the held one stays).
struct DataUpdateFindings {
    std::optional<DataManifest> dataManifest;
    std::optional<ChartManifest> chartsManifest;
    bool aviationUpdateAvailable = false;
    bool chartsUpdateAvailable = false;
    std::optional<PlatesManifest> platesManifest;
    std::optional<std::vector<PlateStateBundle>> plateBundles;
    std::optional<AvailableVersionsInfo> versions;
};

// What activating the pending aviation cycle came to.
struct DataActivationOutcome {
    enum class Kind { activated, failed, abandoned };
    Kind kind = Kind::abandoned;
    // activated: the record read back, or none where it could not be read.
    std::optional<InstalledData> installed;
    QString message;
};

// Asks the data host what is new (aviation cycle, charts, plates, pre-release versions) and
// activates a downloaded pending cycle once it is effective.
class DataUpdateCheck : public QObject {
    Q_OBJECT
public:
    DataUpdateCheck(DataRepositoryImpl& repository, DataUpdateService& updates, PlatesDownloadService& plates,
                    std::function<bool()> closed, QObject* parent = nullptr);

    // None when the owner closed meanwhile.
    QCoro::Task<std::optional<DataUpdateFindings>> check();
    // Whether a pre-release other than the pending cycle is offered.
    static bool offersNewPreRelease(const std::optional<AvailableVersionsInfo>& versions, const std::optional<QString>& pendingVersion,
                                    const QDateTime& now);
    QCoro::Task<DataActivationOutcome> activatePending();
    // Whether the server's FBO directory or aircraft registry is another than the installed one
    // (`installed` is read once the server answered); false when the server could not be asked.
    QCoro::Task<bool> serverDiffers(DownloadType kind, std::function<std::optional<QString>()> installed);
    static QString autoSyncLabel(DownloadType kind);

private:
    static bool gone(const QPointer<DataUpdateCheck>& self) { return !self || self->m_closed(); }

    DataRepositoryImpl& m_repository;
    DataUpdateService& m_updates;
    PlatesDownloadService& m_plates;
    std::function<bool()> m_closed;
};

} // namespace qm
