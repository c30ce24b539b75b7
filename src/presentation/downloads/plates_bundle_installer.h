#pragma once

#include "data/plates/plates_download_service.h"
#include "presentation/downloads/background_download_plan.h"
#include "presentation/downloads/data_event.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace qm {

class BackgroundDownloadService;


// What an unpacking of a plates bundle came to.
struct PlatesExtractOutcome {
    enum class Kind {
        extracted,
        failed,
        // The unpacking ended without finishing (stopped): nothing to show.
        unfinished,
        // Another unpacking of the state runs, or the owner closed.
        dropped,
    };
    Kind kind = Kind::dropped;
    // extracted: the bundles on disk, or none where they could not be read.
    std::optional<std::vector<PlateStateBundle>> bundles;
    QString message; // failed: the download's failure message
};

// The plates manifest (none where it could not be fetched) and the bundles on disk.
struct PlatesCatalogue {
    std::optional<PlatesManifest> manifest;
    std::vector<PlateStateBundle> bundles;
};

// How a state's bundle download starts: its plan, or the failure message.
struct PlatesDownloadStart {
    std::optional<BackgroundDownloadPlan> plan;
    QString message;
    // The manifest fetched for it where none was held.
    std::optional<PlatesManifest> fetchedManifest;
};

// The plates bundles per state: plans their downloads, unpacks them one at a time per state,
// finds the bundles a restart left to unpack, and deletes them. The downloader forgets a bundle's
// file once it is unpacked or given up.
class PlatesBundleInstaller : public QObject {
    Q_OBJECT
public:
    PlatesBundleInstaller(PlatesDownloadService& plates, BackgroundDownloadService& background, std::function<bool()> closed,
                          QObject* parent = nullptr);

    struct Progress {
        // Once the unpacking is under way (not for a state already unpacking).
        std::function<void()> started;
        std::function<void(const PlateDownloadProgress&)> step;
    };
    // `manifest`: the held plates manifest, fetched when there is none.
    QCoro::Task<PlatesExtractOutcome> extract(ExtractPlatesBundle job, std::optional<PlatesManifest> manifest, Progress progress);
    // The bundles left to unpack whose file is there and whose download no longer runs; the rest
    // are given up.
    QCoro::Task<std::vector<ExtractPlatesBundle>> pendingExtractions();
    // None when the owner closed meanwhile.
    QCoro::Task<std::optional<PlatesCatalogue>> load();
    QCoro::Task<std::optional<PlatesDownloadStart>> planDownload(QString state, std::optional<PlatesManifest> manifest);
    // The bundles left, or the failure message; none when the owner closed meanwhile.
    QCoro::Task<std::optional<std::variant<std::vector<PlateStateBundle>, QString>>> deleteState(QString state);

private:
    static bool gone(const QPointer<PlatesBundleInstaller>& self) { return !self || self->m_closed(); }
    void markComplete(const QString& taskId);

    PlatesDownloadService& m_plates;
    BackgroundDownloadService& m_background;
    std::function<bool()> m_closed;
    QSet<QString> m_extracting;
};

} // namespace qm
