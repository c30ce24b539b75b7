#include "presentation/outlook/outlook_bloc.h"

#include "core/error/error_message.h"
#include "core/log/app_logger.h"
#include "data/weather/weather_service.h"

#include <exception>

namespace qm {
namespace {

const QString kOutlookBlocLog = QStringLiteral("OutlookBloc");

OutlookState withStatus(OutlookState state, OutlookStatus status)
{
    state.status = status;
    return state;
}

// A load that brought its answer: the outlooks, loaded, the time, and no error.
OutlookState loadedWith(OutlookState state, std::map<int, ConvectiveOutlook> byDay, QDateTime now)
{
    state.convectiveByDay = std::move(byDay);
    state.status = OutlookStatus::loaded;
    state.lastUpdated = std::move(now);
    state.errorMessage.reset();
    return state;
}

} // namespace

OutlookBloc::OutlookBloc(std::unique_ptr<WeatherService> service, Clock& clock, QObject* parent)
    : LoadingBloc(OutlookState{}, clock, parent), m_service(std::move(service))
{
    on<LoadConvectiveOutlook>([this](LoadConvectiveOutlook e) { return onLoadDay(e.day); });
    on<LoadAllConvectiveOutlooks>([this](LoadAllConvectiveOutlooks) { return onLoadAll(); });
    on<SelectForecastOffset>([this](SelectForecastOffset e) { onSelectOffset(e.offsetMinutes); });
    on<ToggleConvectiveLayer>([this](ToggleConvectiveLayer e) { onToggleConvective(e.enabled); });
    on<ToggleForecastRadarLayer>([this](ToggleForecastRadarLayer e) { onToggleForecastRadar(e.enabled); });
    on<RefreshOutlooks>([this](RefreshOutlooks) { onRefresh(); });
    on<ClearOutlooks>([this](ClearOutlooks) { onClear(); });
}

OutlookBloc::~OutlookBloc() = default;

QCoro::Task<> OutlookBloc::onLoadDay(int day)
{
    AppLogger::debug(kOutlookBlocLog, QStringLiteral("LoadConvectiveOutlook for day %1").arg(day));
    emit(withStatus(state(), OutlookStatus::loading));
    auto fetching = fetch(m_service->getConvectiveOutlook(day));
    auto got = co_await std::move(fetching);
    if (!got) {
        co_return;
    }
    if (got->failure) {
        const QString error = errorMessage(got->failure);
        AppLogger::debug(kOutlookBlocLog, QStringLiteral("Error loading convective outlook: ") + error);
        OutlookState failed = withStatus(state(), OutlookStatus::error);
        failed.errorMessage = error;
        emit(std::move(failed));
        co_return;
    }
    std::optional<ConvectiveOutlook>& outlook = *got->value;
    if (!outlook) {
        OutlookState next = withStatus(state(), OutlookStatus::loaded);
        next.errorMessage.reset();
        emit(std::move(next));
        co_return;
    }
    // Merged into what is held now: parallel single-day loads keep each other's answers.
    std::map<int, ConvectiveOutlook> byDay = state().convectiveByDay;
    byDay.insert_or_assign(day, std::move(*outlook));
    emit(loadedWith(state(), std::move(byDay), clock().now().toLocalTime()));
    AppLogger::debug(kOutlookBlocLog, QStringLiteral("Loaded convective outlook for day %1").arg(day));
}

QCoro::Task<> OutlookBloc::onLoadAll()
{
    AppLogger::debug(kOutlookBlocLog, QStringLiteral("LoadAllConvectiveOutlooks"));
    emit(withStatus(state(), OutlookStatus::loading));
    auto fetching = fetch(m_service->getAllConvectiveOutlooks());
    auto got = co_await std::move(fetching);
    if (!got) {
        co_return;
    }
    if (got->failure) {
        const QString error = errorMessage(got->failure);
        AppLogger::debug(kOutlookBlocLog, QStringLiteral("Error loading all convective outlooks: ") + error);
        OutlookState failed = withStatus(state(), OutlookStatus::error);
        failed.errorMessage = error;
        emit(std::move(failed));
        co_return;
    }
    std::map<int, ConvectiveOutlook>& outlooks = *got->value;
    const bool brought = !outlooks.empty();
    const std::size_t count = outlooks.size();
    emit(loadedWith(state(), std::move(outlooks), clock().now().toLocalTime()));
    AppLogger::debug(kOutlookBlocLog, QStringLiteral("Loaded %1 convective outlooks").arg(count));
    if (brought && !isRefreshRunning()) {
        startAutoRefresh();
    }
}

void OutlookBloc::onSelectOffset(int minutes)
{
    AppLogger::debug(kOutlookBlocLog, QStringLiteral("SelectForecastOffset %1m").arg(minutes));
    OutlookState next = state();
    next.selectedForecastOffsetMinutes = minutes;
    emit(std::move(next));
    const int day = OutlookState::dayForOffset(minutes);
    if (state().convectiveEnabled && !state().convectiveByDay.contains(day)) {
        add(LoadConvectiveOutlook{day});
    }
}

void OutlookBloc::onToggleConvective(bool enabled)
{
    AppLogger::debug(kOutlookBlocLog, QStringLiteral("ToggleConvectiveLayer %1").arg(enabled ? QStringLiteral("true") : QStringLiteral("false")));
    OutlookState next = state();
    next.convectiveEnabled = enabled;
    emit(std::move(next));
    if (enabled && state().convectiveByDay.empty()) {
        add(LoadAllConvectiveOutlooks{});
    }
}

void OutlookBloc::onToggleForecastRadar(bool enabled)
{
    AppLogger::debug(kOutlookBlocLog,
        QStringLiteral("ToggleForecastRadarLayer %1").arg(enabled ? QStringLiteral("true") : QStringLiteral("false")));
    OutlookState next = state();
    next.forecastRadarEnabled = enabled;
    emit(std::move(next));
}

void OutlookBloc::onRefresh()
{
    AppLogger::debug(kOutlookBlocLog, QStringLiteral("RefreshOutlooks"));
    if (state().convectiveEnabled) {
        add(LoadAllConvectiveOutlooks{});
    }
}

void OutlookBloc::onClear()
{
    AppLogger::debug(kOutlookBlocLog, QStringLiteral("ClearOutlooks"));
    stopRefresh();
    emit(OutlookState{});
}

void OutlookBloc::startAutoRefresh()
{
    startRefresh(kRefreshIntervalMs, [this] {
        if (state().hasData()) {
            add(RefreshOutlooks{});
        }
    });
}

} // namespace qm
