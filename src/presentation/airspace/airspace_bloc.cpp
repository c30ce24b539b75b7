#include "presentation/airspace/airspace_bloc.h"

#include "core/error/error_message.h"
#include "core/log/app_logger.h"
#include "data/aviation/airspace_local_data_source.h"

#include <exception>

namespace qm {
namespace {

const QString kAirspaceBlocLog = QStringLiteral("AirspaceBloc");

} // namespace

// Free coroutines: their arguments live in the coroutine frame, not in a lambda's captures.
QCoro::Task<QList<Airspace>> airspacesByClassOver(DatabaseHelper* database, QStringList classes)
{
    AirspaceLocalDataSource source(*database);
    auto loading = source.getAirspacesByClass(std::move(classes));
    co_return co_await std::move(loading);
}

QCoro::Task<QList<Airspace>> suaAirspacesOver(DatabaseHelper* database)
{
    AirspaceLocalDataSource source(*database);
    auto loading = source.getSuaAirspaces();
    co_return co_await std::move(loading);
}

AirspaceSources AirspaceSources::over(DatabaseHelper& helper)
{
    DatabaseHelper* database = &helper;
    AirspaceSources sources;
    sources.byClass = [database](QStringList classes) { return airspacesByClassOver(database, std::move(classes)); };
    sources.sua = [database] { return suaAirspacesOver(database); };
    return sources;
}

AirspaceBloc::AirspaceBloc(AirspaceSources sources, Clock& clock, QObject* parent)
    : LoadingBloc(AirspaceState{}, clock, parent), m_sources(std::move(sources))
{
    on<LoadAirspace>([this](LoadAirspace) { return onLoad(false); });
    on<RefreshAirspace>([this](RefreshAirspace) { return onLoad(true); });
    on<ClearAirspace>([this](ClearAirspace) {
        AppLogger::debug(kAirspaceBlocLog, QStringLiteral("ClearAirspace"));
        emit(AirspaceState{});
    });
    on<LoadSua>([this](LoadSua) { return onLoadSua(); });
}

AirspaceBloc::~AirspaceBloc() = default;

QCoro::Task<> AirspaceBloc::onLoad(bool refresh)
{
    if (refresh) {
        AppLogger::debug(kAirspaceBlocLog, QStringLiteral("RefreshAirspace"));
    } else {
        AppLogger::debug(kAirspaceBlocLog, QStringLiteral("LoadAirspace from local database"));
        AirspaceState loading = state();
        loading.status = AirspaceStatus::loading;
        emit(std::move(loading));
    }
    auto loading = fetch(m_sources.byClass(QStringList{QStringLiteral("B"), QStringLiteral("C")}));
    auto got = co_await std::move(loading);
    if (!got) {
        co_return;
    }
    if (got->failure) {
        const QString error = errorMessage(got->failure);
        if (refresh) {
            AppLogger::debug(kAirspaceBlocLog, QStringLiteral("Error refreshing airspace: ") + error);
            co_return;
        }
        AppLogger::debug(kAirspaceBlocLog, QStringLiteral("Error loading airspace: ") + error);
        AirspaceState failed = state();
        failed.status = AirspaceStatus::error;
        failed.errorMessage = error;
        emit(std::move(failed));
        co_return;
    }
    const QList<Airspace>& found = *got->value;
    AirspaceState loaded = state();
    loaded.status = AirspaceStatus::loaded;
    loaded.airspaces = std::vector<Airspace>(found.begin(), found.end());
    loaded.lastUpdated = clock().now().toLocalTime();
    loaded.errorMessage.reset();
    emit(std::move(loaded));
    AppLogger::debug(kAirspaceBlocLog, (refresh ? QStringLiteral("Refreshed %1 airspaces") : QStringLiteral("Loaded %1 airspaces from local DB"))
                                           .arg(found.size()));
}

QCoro::Task<> AirspaceBloc::onLoadSua()
{
    AppLogger::debug(kAirspaceBlocLog, QStringLiteral("LoadSua from local database"));
    auto loading = fetch(m_sources.sua());
    auto got = co_await std::move(loading);
    if (!got) {
        co_return;
    }
    if (got->failure) {
        AppLogger::debug(kAirspaceBlocLog, QStringLiteral("Error loading SUA: ") + errorMessage(got->failure));
        co_return;
    }
    const QList<Airspace>& found = *got->value;
    AirspaceState loaded = state();
    loaded.suaAirspaces = std::vector<Airspace>(found.begin(), found.end());
    emit(std::move(loaded));
    AppLogger::debug(kAirspaceBlocLog, QStringLiteral("Loaded %1 SUA airspaces from local DB").arg(found.size()));
}

} // namespace qm
