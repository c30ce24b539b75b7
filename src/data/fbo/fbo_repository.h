#pragma once

#include "core/error/result.h"
#include "core/utils/clock.h"
#include "data/fbo/fbo_local_data_source_impl.h"
#include "data/fbo/fuel_corrections_remote_data_source.h"
#include "domain/fbo/fbo.h"
#include "domain/fbo/fuel_price_correction_draft.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace qm {

class PreferencesStore;
class SyncService;
class UserDataCache;

// FBOs and fuel prices with the pilots' corrections laid over the downloaded directory. A
// pilot's report is stored at once with its queued "corrections:submit"; the corrections the
// backend accepted are fetched (per airport at most every 300 s, since the watermark at most
// every 180 s) into the user-data cache and shown until a newer directory file, which holds them
// already, is installed and moves the watermark "fbo_corrections_watermark_ms".
//
// One instance serves the whole process: the composition root builds it and hands it to the
// screens and holders that read it (the map's fuel-price overlay, the data downloads, the airport
// screen and the report form). Tests build their own. Runs on the UI thread; the directory-wide price
// walk runs on a worker.
class FboRepository {
public:
    static constexpr qint64 kAirportRefreshMs = 300'000;
    static constexpr qint64 kDeltaRefreshMs = 180'000;
    static inline const QString kWatermarkKey = QStringLiteral("fbo_corrections_watermark_ms");
    static inline const QString kSaveFailedMessage = QStringLiteral("Couldn't save your report. Please try again.");

    FboRepository(std::unique_ptr<FboLocalDataSourceImpl> directory, UserDataCache& cache, SyncService& sync,
                  FuelCorrectionsRemoteDataSource remote, PreferencesStore& preferences, Clock& clock);
    ~FboRepository();
    FboRepository(const FboRepository&) = delete;
    FboRepository& operator=(const FboRepository&) = delete;

    // Expires when the repository is destroyed: a wait that may outlive it checks this after.
    std::weak_ptr<bool> lifetime() const { return m_alive; }

    Clock& clock() const { return *m_clock; }
    FboLocalDataSourceImpl& directory() const { return *m_directory; }

    // The airport's FBOs with the cached corrections (not rejected) merged into their prices; a
    // correction applies to the FBO whose name matches once both are trimmed and lower-cased.
    QCoro::Task<std::vector<Fbo>> getFbosForAirport(QString airportId);
    // Airport identifier to the cheapest price of the fuel: the directory's, lowered by any
    // cached correction of that fuel that has a price and is not "unavailable".
    QCoro::Task<FboLocalDataSourceImpl::CheapestPrices> getCheapestPricesByAirport(QString fuelType);

    // Fetches the airport's accepted corrections, at most once per 300 s per airport (upper
    // case), a failed fetch included. Nothing before the backend client has a session.
    QCoro::Task<void> refreshCorrectionsForAirport(QString airportId);
    // Fetches the corrections accepted since the watermark, at most once per 180 s.
    QCoro::Task<void> refreshCorrectionsSince();
    // A new directory file holds the corrections accepted up to `watermarkMs`: records the
    // watermark, drops those corrections (and every rejected one) from the cache, reopens the
    // directory and lets the next delta refresh run at once.
    QCoro::Task<void> onArtifactInstalled(qint64 watermarkMs);

    // Stores the report as "pending_local" together with its queued "create" (one transaction:
    // a failed save leaves neither) and asks for a sync. The new client id, or a CacheFailure.
    QCoro::Task<Result<QString>> submitCorrection(FuelPriceCorrectionDraft draft);

private:
    std::unique_ptr<FboLocalDataSourceImpl> m_directory;
    QPointer<UserDataCache> m_cache;
    QPointer<SyncService> m_sync;
    FuelCorrectionsRemoteDataSource m_remote;
    QPointer<PreferencesStore> m_preferences;
    Clock* m_clock;
    std::optional<qint64> m_lastDeltaMs;
    QHash<QString, qint64> m_lastAirportRefreshMs;
    // Checked after every wait: a coroutine that outlives the repository stops there.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qm
