#include "presentation/notam/notam_bloc.h"

#include "core/log/app_logger.h"
#include "data/weather/weather_service.h"

#include <exception>

namespace qm {
namespace {

const QString kNotamBlocLog = QStringLiteral("NotamBloc");

QString notamErrorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

NotamBloc::NotamBloc(std::unique_ptr<WeatherService> service, Clock& clock, QObject* parent)
    : Bloc(NotamState{}, clock, parent), m_service(std::move(service))
{
    on<LoadNotams>([this](LoadNotams e) { return onLoad(std::move(e.location)); });
    on<RefreshNotams>([this](RefreshNotams) { return onRefresh(); });
    on<ClearNotams>([this](ClearNotams) { onClear(); });
}

NotamBloc::~NotamBloc() = default;

void NotamBloc::close()
{
    stopAutoRefresh();
    Bloc::close();
}

QCoro::Task<> NotamBloc::onLoad(QString location)
{
    auto self = guard();
    AppLogger::debug(kNotamBlocLog, QStringLiteral("LoadNotams for ") + location);
    emit(state().copyWith(NotamStatus::loading, std::nullopt, std::nullopt, location));
    std::vector<Notam> notams;
    std::exception_ptr failure;
    try {
        auto fetching = m_service->getNotams(location);
        notams = co_await std::move(fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || isClosed()) {
        co_return;
    }
    // The pilot may have chosen another airport (or none) meanwhile: this answer is not theirs.
    if (state().location != location) {
        AppLogger::debug(kNotamBlocLog, QStringLiteral("Dropped NOTAMs for ") + location + QStringLiteral(": no longer selected"));
        co_return;
    }
    if (failure) {
        const QString error = notamErrorText(failure);
        AppLogger::debug(kNotamBlocLog, QStringLiteral("Error loading NOTAMs: ") + error);
        emit(state().copyWith(NotamStatus::error, std::nullopt, error));
        co_return;
    }
    AppLogger::debug(kNotamBlocLog, QStringLiteral("Loaded %1 NOTAMs for %2").arg(notams.size()).arg(location));
    const bool any = !notams.empty();
    emit(state().copyWith(NotamStatus::loaded, std::move(notams), std::nullopt, std::nullopt, clock().now().toLocalTime(), true));
    if (any && !m_refreshTimer) {
        startAutoRefresh();
    }
}

QCoro::Task<> NotamBloc::onRefresh()
{
    if (!state().location) {
        co_return;
    }
    auto self = guard();
    const QString location = *state().location;
    AppLogger::debug(kNotamBlocLog, QStringLiteral("RefreshNotams for ") + location);
    std::vector<Notam> notams;
    try {
        auto fetching = m_service->getNotams(location);
        notams = co_await std::move(fetching);
    } catch (const std::exception& e) {
        if (self && !isClosed()) {
            AppLogger::debug(kNotamBlocLog, QStringLiteral("Error refreshing NOTAMs: ") + QString::fromUtf8(e.what()));
        }
        co_return;
    }
    if (!self || isClosed()) {
        co_return;
    }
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
    stopAutoRefresh();
    emit(NotamState{});
}

void NotamBloc::startAutoRefresh()
{
    stopAutoRefresh();
    m_refreshTimer = every(kRefreshIntervalMs, [this] {
        // Idle while nothing is held; the timer keeps running for the next load that brings some.
        if (!state().notams.empty() && state().location) {
            add(RefreshNotams{});
        }
    });
}

void NotamBloc::stopAutoRefresh()
{
    if (m_refreshTimer) {
        cancelTimer(*m_refreshTimer);
        m_refreshTimer.reset();
    }
}

} // namespace qm
