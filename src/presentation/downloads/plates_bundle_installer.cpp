#include "presentation/downloads/plates_bundle_installer.h"

#include "data/downloads/background_download_service.h"
#include "presentation/downloads/data_install_files.h"

#include <QFileInfo>
#include <QJsonValue>

namespace qm {

PlatesBundleInstaller::PlatesBundleInstaller(PlatesDownloadService& plates, BackgroundDownloadService& background,
                                             std::function<bool()> closed, QObject* parent)
    : QObject(parent), m_plates(plates), m_background(background), m_closed(std::move(closed))
{
}

void PlatesBundleInstaller::markComplete(const QString& taskId)
{
    QCoro::Task<void> marking = m_background.markExtractionComplete(taskId);
    Q_UNUSED(marking);
}

QCoro::Task<PlatesExtractOutcome> PlatesBundleInstaller::extract(ExtractPlatesBundle job, std::optional<PlatesManifest> manifest,
                                                                 Progress progress)
{
    QPointer<PlatesBundleInstaller> self = this;
    dataLog(QStringLiteral("Extracting plates bundle for ") + job.state);
    dataLog(QStringLiteral("ZIP path: ") + job.zipPath);
    if (m_extracting.contains(job.state)) {
        dataLog(QStringLiteral("Extraction already running for ") + job.state);
        co_return PlatesExtractOutcome{};
    }
    m_extracting.insert(job.state);
    progress.started();
    PlatesExtractOutcome outcome;
    outcome.kind = PlatesExtractOutcome::Kind::failed;
    if (!manifest) {
        auto fetching = m_plates.fetchManifest();
        manifest = co_await std::move(fetching);
        if (gone(self)) {
            co_return PlatesExtractOutcome{};
        }
    }
    if (!manifest) {
        m_extracting.remove(job.state);
        dataLog(QStringLiteral("ERROR - No manifest available for extraction"));
        markComplete(job.taskId);
        outcome.message = QStringLiteral("Failed to extract plates: manifest not available");
        co_return outcome;
    }
    std::optional<PlateDownloadProgress> last;
    PlateProgressSink sink = [this, self, &last, &progress](const PlateDownloadProgress& p) {
        if (gone(self)) {
            return false;
        }
        last = p;
        if (p.error) {
            return false;
        }
        progress.step(p);
        return true;
    };
    bool streamFailed = false;
    QString streamError;
    try {
        auto extracting = m_plates.extractZipBundle(*manifest, job.state, job.zipPath, sink);
        co_await std::move(extracting);
    } catch (const std::exception& ex) {
        streamFailed = true;
        streamError = dataErrorText(ex);
    }
    if (gone(self)) {
        co_return PlatesExtractOutcome{};
    }
    m_extracting.remove(job.state);
    if (streamFailed || (last && last->error)) {
        const QString error = streamFailed ? streamError : *last->error;
        dataLog(QStringLiteral("Extraction failed: ") + error);
        markComplete(job.taskId);
        outcome.message = QStringLiteral("Failed to extract plates: ") + error;
        co_return outcome;
    }
    if (!last || !last->isComplete) {
        co_return PlatesExtractOutcome{PlatesExtractOutcome::Kind::unfinished, std::nullopt, QString()};
    }
    dataLog(QStringLiteral("Extraction complete for ") + job.state);
    markComplete(job.taskId);
    outcome.kind = PlatesExtractOutcome::Kind::extracted;
    try {
        auto reading = m_plates.getDownloadedBundles();
        outcome.bundles = co_await std::move(reading);
    } catch (const std::exception& ex) {
        dataLog(QStringLiteral("Could not load plate bundles: ") + dataErrorText(ex));
    }
    if (gone(self)) {
        co_return PlatesExtractOutcome{};
    }
    co_return outcome;
}

QCoro::Task<std::vector<ExtractPlatesBundle>> PlatesBundleInstaller::pendingExtractions()
{
    QPointer<PlatesBundleInstaller> self = this;
    dataLog(QStringLiteral("Processing pending extractions"));
    auto reading = m_background.getPendingExtractions();
    std::vector<PendingExtraction> pending = co_await std::move(reading);
    std::vector<ExtractPlatesBundle> jobs;
    if (gone(self)) {
        co_return jobs;
    }
    if (pending.empty()) {
        dataLog(QStringLiteral("No pending extractions found"));
        co_return jobs;
    }
    dataLog(QStringLiteral("Found %1 pending extractions").arg(pending.size()));
    for (const PendingExtraction& p : pending) {
        const QJsonValue code = p.metadata.value(QStringLiteral("state"));
        if (!code.isString()) {
            dataLog(QStringLiteral("Skipping extraction ") + p.taskId + QStringLiteral(" - missing state name"));
            markComplete(p.taskId);
            continue;
        }
        // A bundle whose download is still running is unpacked when it completes.
        if (m_background.isTracked(p.taskId)) {
            continue;
        }
        if (QFileInfo::exists(p.zipPath)) {
            dataLog(QStringLiteral("Triggering extraction for ") + code.toString() + QStringLiteral(" (") + p.taskId + QLatin1Char(')'));
            jobs.push_back(ExtractPlatesBundle{p.taskId, p.zipPath, code.toString()});
        } else {
            dataLog(QStringLiteral("Skipping extraction ") + p.taskId + QStringLiteral(" - ZIP file not found"));
            markComplete(p.taskId);
        }
    }
    co_return jobs;
}

} // namespace qm

namespace qm {

QCoro::Task<std::optional<PlatesCatalogue>> PlatesBundleInstaller::load()
{
    QPointer<PlatesBundleInstaller> self = this;
    PlatesCatalogue catalogue;
    auto fetching = m_plates.fetchManifest();
    catalogue.manifest = co_await std::move(fetching);
    if (gone(self)) {
        co_return std::nullopt;
    }
    try {
        auto reading = m_plates.getDownloadedBundles();
        catalogue.bundles = co_await std::move(reading);
    } catch (const std::exception& e) {
        dataLog(QStringLiteral("Could not load plate bundles: ") + dataErrorText(e));
    }
    if (gone(self)) {
        co_return std::nullopt;
    }
    co_return catalogue;
}

QCoro::Task<std::optional<PlatesDownloadStart>> PlatesBundleInstaller::planDownload(QString state, std::optional<PlatesManifest> manifest)
{
    QPointer<PlatesBundleInstaller> self = this;
    PlatesDownloadStart start;
    if (!manifest) {
        auto fetching = m_plates.fetchManifest();
        manifest = co_await std::move(fetching);
        if (gone(self)) {
            co_return std::nullopt;
        }
        if (!manifest) {
            start.message = QStringLiteral("No plates manifest available. Please check your connection.");
            co_return start;
        }
        start.fetchedManifest = manifest;
    }
    const PlatesBundleInfo* bundle = manifest->bundle(state);
    if (!bundle) {
        start.message = QStringLiteral("No bundle available for state: ") + state;
        co_return start;
    }
    const QString url = m_plates.getDownloadUrl(*manifest, state);
    const QString filename = PlatesDownloadService::getFilename(*manifest, state);
    start.plan = BackgroundDownloadPlan::platesBundle(*manifest, *bundle, state, url, filename);
    co_return start;
}

QCoro::Task<std::optional<std::variant<std::vector<PlateStateBundle>, QString>>> PlatesBundleInstaller::deleteState(QString state)
{
    QPointer<PlatesBundleInstaller> self = this;
    using Answer = std::variant<std::vector<PlateStateBundle>, QString>;
    try {
        auto deleting = m_plates.deleteStateBundle(state);
        co_await std::move(deleting);
        if (gone(self)) {
            co_return std::nullopt;
        }
        auto reading = m_plates.getDownloadedBundles();
        std::vector<PlateStateBundle> bundles = co_await std::move(reading);
        if (gone(self)) {
            co_return std::nullopt;
        }
        co_return Answer{std::move(bundles)};
    } catch (const std::exception& ex) {
        if (gone(self)) {
            co_return std::nullopt;
        }
        co_return Answer{QStringLiteral("Failed to delete plates: ") + dataErrorText(ex)};
    }
}

} // namespace qm
