#include "data/terrain/terrain_service.h"

#include "core/log/app_logger.h"

#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>

namespace qm {

namespace {

// One load in flight; callers that arrive meanwhile wait on its future and take its result.
struct PendingLoad {
    QPromise<void> promise;
    std::shared_ptr<TerrainDataProvider> result;
};

// QCoro hands a non-const lvalue given to co_return on with std::move; the shared pointers kept
// here must be copied out instead.
std::shared_ptr<TerrainDataProvider> copyOf(const std::shared_ptr<TerrainDataProvider>& provider) { return provider; }

} // namespace

// Kept apart from the service object so that a load finishing late never touches a destroyed one.
struct TerrainService::State {
    bool attempted = false;
    std::shared_ptr<TerrainDataProvider> provider;
    std::shared_ptr<PendingLoad> pending;
    // Moves on every invalidate(): a load started before it must not install its (old) grid.
    quint64 generation = 0;
};

TerrainService::TerrainService(const QString& dataDirectory)
    : m_databasePath(QDir(dataDirectory).filePath(QStringLiteral("terrain/terrain.db"))), m_state(std::make_shared<State>())
{
}

TerrainService::~TerrainService() = default;

QCoro::Task<std::shared_ptr<TerrainDataProvider>> TerrainService::getProvider()
{
    const std::shared_ptr<State> state = m_state;
    if (state->attempted) {
        if (const std::shared_ptr<PendingLoad> pending = state->pending) {
            // A named future: GCC 12 destroys some temporaries of a co_await expression twice.
            QFuture<void> loaded = pending->promise.future();
            co_await loaded;
            co_return copyOf(pending->result);
        }
        co_return copyOf(state->provider);
    }

    state->attempted = true;
    const quint64 generation = state->generation;
    const auto pending = std::make_shared<PendingLoad>();
    pending->promise.start();
    state->pending = pending;

    std::shared_ptr<TerrainDataProvider> result;
    const QString path = databasePath();
    if (!QFileInfo::exists(path)) {
        AppLogger::debug(QStringLiteral("Terrain"), QStringLiteral("No terrain.db found at %1").arg(path));
    } else {
        auto provider = std::make_shared<TerrainDataProvider>();
        try {
            co_await provider->initialize(path);
            result = std::move(provider);
        } catch (const std::exception& e) {
            AppLogger::debug(QStringLiteral("Terrain"), QStringLiteral("Failed to initialize: %1").arg(QString::fromUtf8(e.what())));
        }
    }

    if (state->pending == pending) {
        state->pending.reset();
    }
    if (state->generation == generation) {
        state->provider = result;
    }
    pending->result = result;
    pending->promise.finish();
    co_return result;
}

void TerrainService::invalidate()
{
    State& state = *m_state;
    state.attempted = false;
    ++state.generation;
    state.pending.reset();
    if (state.provider) {
        // Holders of the old provider see it empty from now on; nothing waits for the close.
        state.provider->close();
        state.provider.reset();
    }
}

} // namespace qm
