#include "presentation/notam/notam_bloc.h"

#include "core/error/error_message.h"
#include "core/log/app_logger.h"
#include "data/weather/weather_service.h"

#include <exception>

namespace qm {
namespace {

const QString kNotamBlocLog = QStringLiteral("NotamBloc");

} // namespace

NotamBloc::NotamBloc(std::unique_ptr<WeatherService> service, Clock& clock, QObject* parent)
    : LoadingBloc(NotamState{}, clock, parent), m_service(std::move(service))
{
    on<LoadNotams>([this](LoadNotams e) { return onLoad(std::move(e.location)); });
    on<RefreshNotams>([this](RefreshNotams) { return onRefresh(); });
    on<ClearNotams>([this](ClearNotams) { onClear(); });
}

NotamBloc::~NotamBloc() = default;

QCoro::Task<> NotamBloc::onLoad(QString location)
{
    AppLogger::debug(kNotamBlocLog, QStringLiteral("LoadNotams for ") + location);
    emit(state().copyWith(NotamStatus::loading, std::nullopt, std::nullopt, location));
    auto fetching = fetch(m_service->getNotams(location));
    auto got = co_await std::move(fetching);
    if (!got) {
        co_return;
    }
    // The pilot may have chosen another airport (or none) meanwhile: this answer is not theirs.
    if (state().location != location) {
        AppLogger::debug(kNotamBlocLog, QStringLiteral("Dropped NOTAMs for ") + location + QStringLiteral(": no longer selected"));
        co_return;
    }
    if (got->failure) {
        const QString error = errorMessage(got->failure);
        AppLogger::debug(kNotamBlocLog, QStringLiteral("Error loading NOTAMs: ") + error);
        emit(state().copyWith(NotamStatus::error, std::nullopt, error));
        co_return;
    }
    std::vector<Notam>& notams = *got->value;
    AppLogger::debug(kNotamBlocLog, QStringLiteral("Loaded %1 NOTAMs for %2").arg(notams.size()).arg(location));
    const bool any = !notams.empty();
    emit(state().copyWith(NotamStatus::loaded, std::move(notams), std::nullopt, std::nullopt, clock().now().toLocalTime(), true));
    if (any && !isRefreshRunning()) {
        startAutoRefresh();
    }
}

QCoro::Task<> NotamBloc::onRefresh()
{
    if (!state().location) {
        co_return;
    }
    const QString location = *state().location;
    AppLogger::debug(kNotamBlocLog, QStringLiteral("RefreshNotams for ") + location);
    auto fetching = fetch(m_service->getNotams(location));
    auto got = co_await std::move(fetching);
    if (!got) {
        co_return;
    }
    if (got->failure) {
        AppLogger::debug(kNotamBlocLog, QStringLiteral("Error refreshing NOTAMs: ") + errorMessage(got->failure));
        co_return;
    }
    std::vector<Notam>& notams = *got->value;
    if (state().location != location) {
        AppLogger::debug(kNotamBlocLog, QStringLiteral("Dropped refreshed NOTAMs for ") + location + QStringLiteral(": no longer selected"));
        co_return;
    }
    AppLogger::debug(kNotamBlocLog, QStringLiteral("Refreshed %1 NOTAMs").arg(notams.size()));
    emit(state().copyWith(NotamStatus::loaded, std::move(notams), std::nullopt, std::nullopt, clock().now().toLocalTime(), true));
}

void NotamBloc::onClear()
{
    AppLogger::debug(kNotamBlocLog, QStringLiteral("ClearNotams"));
    stopRefresh();
    emit(NotamState{});
}

void NotamBloc::startAutoRefresh()
{
    startRefresh(kRefreshIntervalMs, [this] {
        // Idle while nothing is held; the timer keeps running for the next load that brings some.
        if (!state().notams.empty() && state().location) {
            add(RefreshNotams{});
        }
    });
}

} // namespace qm
