#include "data/fbo/fbo_repository.h"

#include "core/log/app_logger.h"
#include "core/preferences/preferences_store.h"
#include "data/sync/sync_service.h"
#include "data/sync/user_data_cache.h"

#include <QUuid>

#include <exception>

namespace qm {
namespace {

const QString kFboRepositoryLog = QStringLiteral("FboRepository");

QString fboErrorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// `_sameFbo`: names match once trimmed and lower-cased.
bool fboSameName(const QString& a, const QString& b) { return a.trimmed().toLower() == b.trimmed().toLower(); }

// A cached correction row as a price: accepted ones are pilot prices, the pilot's own reports
// not yet accepted are pending; observed when the report was made.
FuelPrice fboCorrectionToPrice(const Row& row)
{
    FuelPrice price;
    price.fuelType = row.optTextForm(QStringLiteral("fuel_type")).value_or(QString());
    const SqlValue value = row.value(QStringLiteral("price"));
    if (value.isNumber()) {
        price.price = value.number();
    }
    price.serviceType = row.optTextForm(QStringLiteral("service_type")).value_or(QString());
    price.source = row.optTextForm(QStringLiteral("status")) == QStringLiteral("accepted") ? FuelPriceSource::pilot : FuelPriceSource::pendingLocal;
    const SqlValue created = row.value(QStringLiteral("created_at_ms"));
    if (created.isNumber()) {
        price.observedAt = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(created.number()), Qt::UTC);
    }
    const SqlValue unavailable = row.value(QStringLiteral("unavailable"));
    price.unavailable = unavailable.isNumber() && unavailable.number() == 1;
    return price;
}

} // namespace

FboRepository::FboRepository(std::unique_ptr<FboLocalDataSourceImpl> directory, UserDataCache& cache, SyncService& sync,
                             FuelCorrectionsRemoteDataSource remote, PreferencesStore& preferences, Clock& clock)
    : m_directory(std::move(directory)), m_cache(&cache), m_sync(&sync), m_remote(std::move(remote)), m_preferences(&preferences),
      m_clock(&clock)
{
}

FboRepository::~FboRepository()
{
    *m_alive = false;
}

QCoro::Task<std::vector<Fbo>> FboRepository::getFbosForAirport(QString airportId)
{
    std::vector<Fbo> fbos = m_directory->getFbosForAirport(airportId);
    std::weak_ptr<bool> alive = m_alive;
    std::vector<Row> corrections;
    try {
        QCoro::Task<std::vector<Row>> read = m_cache->getCorrectionsForAirport(airportId);
        corrections = co_await std::move(read);
    } catch (const std::exception& e) {
        // Without the cache the directory's prices still stand.
        if (alive.lock()) {
            AppLogger::debug(kFboRepositoryLog, QStringLiteral("corrections unavailable: ") + fboErrorText(e));
        }
        co_return fbos;
    }
    if (corrections.empty()) {
        co_return fbos;
    }
    for (Fbo& fbo : fbos) {
        std::vector<FuelPrice> prices;
        for (const Row& row : corrections) {
            if (fboSameName(row.optTextForm(QStringLiteral("fbo_name")).value_or(QString()), fbo.name)) {
                prices.push_back(fboCorrectionToPrice(row));
            }
        }
        if (!prices.empty()) {
            fbo = fbo.withFuelPrices(FboLocalDataSourceImpl::mergePrices(fbo.fuelPrices, prices));
        }
    }
    co_return fbos;
}

QCoro::Task<FboLocalDataSourceImpl::CheapestPrices> FboRepository::getCheapestPricesByAirport(QString fuelType)
{
    std::weak_ptr<bool> alive = m_alive;
    QCoro::Task<FboLocalDataSourceImpl::CheapestPrices> walk = m_directory->getCheapestPricesByAirport(fuelType);
    FboLocalDataSourceImpl::CheapestPrices cheapest = co_await std::move(walk);
    if (!alive.lock() || !m_cache) {
        co_return cheapest;
    }
    std::vector<Row> corrections;
    try {
        QCoro::Task<std::vector<Row>> read = m_cache->getAllCorrections();
        corrections = co_await std::move(read);
    } catch (const std::exception& e) {
        if (alive.lock()) {
            AppLogger::debug(kFboRepositoryLog, QStringLiteral("corrections unavailable: ") + fboErrorText(e));
        }
        co_return cheapest;
    }
    for (const Row& row : corrections) {
        if (row.optTextForm(QStringLiteral("fuel_type")) != fuelType) {
            continue;
        }
        const FuelPrice price = fboCorrectionToPrice(row);
        // A report that raises a price or says the fuel is gone leaves the cheapest as it is.
        if (price.unavailable || !price.price) {
            continue;
        }
        const QString airport = row.optTextForm(QStringLiteral("airport_id")).value_or(QString());
        const auto held = cheapest.find(airport);
        if (held == cheapest.end()) {
            cheapest.insert(airport, *price.price);
        } else if (*price.price < *held) {
            *held = *price.price;
        }
    }
    co_return cheapest;
}

QCoro::Task<void> FboRepository::refreshCorrectionsForAirport(QString airportId)
{
    if (!m_remote.isReady()) {
        co_return;
    }
    const QString key = airportId.toUpper();
    const qint64 now = m_clock->nowMs();
    const auto last = m_lastAirportRefreshMs.constFind(key);
    if (last != m_lastAirportRefreshMs.constEnd() && now - *last < kAirportRefreshMs) {
        co_return;
    }
    // Recorded before the first wait, so a second call meanwhile does nothing.
    m_lastAirportRefreshMs.insert(key, now);
    std::weak_ptr<bool> alive = m_alive;
    try {
        QCoro::Task<std::vector<QJsonObject>> fetch = m_remote.listForAirport(key);
        std::vector<QJsonObject> items = co_await std::move(fetch);
        if (!alive.lock() || !m_cache) {
            co_return;
        }
        QCoro::Task<void> store = m_cache->replaceAcceptedForAirport(key, std::move(items));
        co_await std::move(store);
    } catch (const std::exception& e) {
        if (alive.lock()) {
            AppLogger::debug(kFboRepositoryLog, QStringLiteral("airport refresh failed: ") + fboErrorText(e));
        }
    }
}

QCoro::Task<void> FboRepository::refreshCorrectionsSince()
{
    if (!m_remote.isReady()) {
        co_return;
    }
    const qint64 now = m_clock->nowMs();
    if (m_lastDeltaMs && now - *m_lastDeltaMs < kDeltaRefreshMs) {
        co_return;
    }
    m_lastDeltaMs = now;
    const qint64 watermark = m_preferences ? m_preferences->getInt(kWatermarkKey).value_or(0) : 0;
    std::weak_ptr<bool> alive = m_alive;
    try {
        QCoro::Task<std::vector<QJsonObject>> fetch = m_remote.listSince(watermark);
        std::vector<QJsonObject> items = co_await std::move(fetch);
        if (!alive.lock() || !m_cache || items.empty()) {
            co_return;
        }
        QCoro::Task<void> store = m_cache->upsertAcceptedCorrections(std::move(items));
        co_await std::move(store);
    } catch (const std::exception& e) {
        if (alive.lock()) {
            AppLogger::debug(kFboRepositoryLog, QStringLiteral("delta refresh failed: ") + fboErrorText(e));
        }
    }
}

QCoro::Task<void> FboRepository::onArtifactInstalled(qint64 watermarkMs)
{
    // The held connection still reads the replaced file; the next read opens the new one.
    m_directory->release();
    std::weak_ptr<bool> alive = m_alive;
    try {
        if (!m_preferences || !m_preferences->setInt(kWatermarkKey, watermarkMs)) {
            AppLogger::debug(kFboRepositoryLog, QStringLiteral("onArtifactInstalled failed: the watermark could not be saved"));
        }
        m_lastDeltaMs.reset();
        if (!m_cache) {
            co_return;
        }
        QCoro::Task<void> purge = m_cache->purgeCorrectionsUpTo(watermarkMs);
        co_await std::move(purge);
    } catch (const std::exception& e) {
        if (alive.lock()) {
            AppLogger::debug(kFboRepositoryLog, QStringLiteral("onArtifactInstalled failed: ") + fboErrorText(e));
        }
    }
}

QCoro::Task<Result<QString>> FboRepository::submitCorrection(FuelPriceCorrectionDraft draft)
{
    std::weak_ptr<bool> alive = m_alive;
    try {
        if (!m_cache) {
            throw std::runtime_error("the user-data cache is gone");
        }
        const QString clientId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        FuelCorrectionReport report;
        report.airportId = draft.airportId.trimmed();
        report.clientId = clientId;
        report.createdAtMs = m_clock->nowMs();
        report.fboName = draft.fboName;
        report.fuelType = draft.fuelType;
        report.price = draft.unavailable ? std::nullopt : draft.price;
        report.serviceType = draft.serviceType;
        report.unavailable = draft.unavailable;
        QCoro::Task<void> save = m_cache->insertPendingCorrectionWithQueuedOp(report, draft.toSubmitArgs(clientId));
        co_await std::move(save);
        if (alive.lock() && m_sync) {
            m_sync->syncNow();
        }
        co_return clientId;
    } catch (const std::exception& e) {
        if (alive.lock()) {
            AppLogger::debug(kFboRepositoryLog, QStringLiteral("submitCorrection failed: ") + fboErrorText(e));
        }
        co_return CacheFailure(kSaveFailedMessage);
    }
}

} // namespace qm
