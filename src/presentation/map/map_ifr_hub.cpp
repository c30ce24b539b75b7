#include "presentation/map/map_ifr_hub.h"

#include "core/log/app_logger.h"
#include "data/filing/filed_plan_store.h"
#include "data/filing/filing_profile_store.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/app_router.h"
#include "presentation/common/message_area.h"
#include "presentation/filing/filed_plan_status_sheet.h"
#include "presentation/filing/filing_host.h"
#include "presentation/filing/filing_sheet.h"
#include "presentation/map/map_route_planning.h"
#include "presentation/route/route_panel_kit.h"

#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace qm {
namespace {

const QString kIfrHubLog = QStringLiteral("MapIfrHub");

} // namespace

MapIfrHub::MapIfrHub(MapRoutePlanning& planning, FilingServices filing, QObject* parent)
    : QObject(parent ? parent : &planning), m_planning(&planning), m_filing(std::move(filing))
{
    // The filing services' required parts: the hub reads the stored filed plans and the time.
    Q_ASSERT(m_filing.preferences && m_filing.clock);
}

std::vector<MapIfrHub::Entry> MapIfrHub::entries(const std::optional<FiledPlan>& primary)
{
    Entry plans{QStringLiteral("plans"), QStringLiteral("key_hub_flight_plans"), QStringLiteral("assignment"),
                QStringLiteral("Flight plans"), QStringLiteral("Status, cancel, and ATC route changes"), 0xFF94A3B8};
    if (primary) {
        plans.subtitle = primary->departure + QStringLiteral(" → ") + primary->destination + QStringLiteral(" · ") + primary->statusLabel();
        plans.colour = primary->isTerminal() ? 0xFF94A3B8 : 0xFF4ADE80;
    }
    return {
        Entry{QStringLiteral("routes"), QStringLiteral("hub_suggested_routes"), QStringLiteral("alt_route"), QStringLiteral("Suggested routes"),
              QStringLiteral("TEC, FAA preferred, and coded departure routes"), 0xFF22D3EE},
        Entry{QStringLiteral("briefing"), QStringLiteral("hub_fss_briefing"), QStringLiteral("record_voice_over"),
              QStringLiteral("Flight Service Briefing"), QStringLiteral("Official recorded briefing — separate from the advisory Brief"),
              0xFF60A5FA},
        Entry{QStringLiteral("file"), QStringLiteral("hub_file_flight_plan"), QStringLiteral("send"), QStringLiteral("File flight plan"),
              QStringLiteral("IFR or VFR via Leidos Flight Service"), 0xFFD946EF},
        plans,
    };
}

QWidget* MapIfrHub::menu(AdaptiveSheet& sheet, const std::vector<Entry>& entries)
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("ifr_hub"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(4, 8, 4, 12);
    column->setSpacing(2);
    Q_UNUSED(sheet.form()); // the bottom sheet brings its grab bar, the dialog its close button
    for (const Entry& entry : entries) {
        auto* tile = new RouteOptionTile(entry.icon, entry.title, entry.subtitle, QColor::fromRgba(entry.colour), content);
        tile->setObjectName(entry.key);
        tile->setToolTip(entry.subtitle);
        const QString value = entry.value;
        QObject::connect(tile, &QAbstractButton::clicked, &sheet, [&sheet, value] { sheet.pop(value); });
        column->addWidget(tile);
    }
    column->addStretch();
    return content;
}

QString MapIfrHub::routeText(const EditingFlightPlan& route)
{
    QStringList ids;
    for (std::size_t i = 1; i + 1 < route.waypoints.size(); ++i) {
        ids << route.waypoints[i].identifier;
    }
    return ids.join(QLatin1Char(' '));
}

IcaoFlightPlan MapIfrHub::briefingPlan(const EditingFlightPlan& route, const std::optional<Aircraft>& aircraft,
                                       const std::optional<IcaoFilingProfile>& profile, const std::optional<PilotProfile>& pilot,
                                       const QDateTime& now, std::chrono::minutes ete)
{
    IcaoFlightPlan plan;
    plan.aircraftIdentification = aircraft ? aircraft->tailNumber.toUpper().remove(QLatin1Char('-')) : QString();
    plan.flightRules = FlightRules::vfr;
    plan.profile = profile.value_or(IcaoFilingProfile{});
    plan.departure = route.waypoints.empty() ? QString() : route.waypoints.front().identifier;
    plan.departureTime = now.addSecs(3600);
    plan.trueAirspeedKts = aircraft ? static_cast<int>(std::lround(aircraft->cruiseSpeedKts)) : 0;
    plan.cruiseAltitudeFt = route.cruiseAltitude.value_or(0);
    plan.route = routeText(route);
    plan.destination = route.waypoints.empty() ? QString() : route.waypoints.back().identifier;
    plan.estimatedElapsedSeconds = std::chrono::duration_cast<std::chrono::seconds>(ete).count();
    plan.fuelEnduranceSeconds = plan.estimatedElapsedSeconds + 2 * 3600;
    plan.personsOnBoard = 1;
    plan.pilotName = pilot ? pilot->name : QString();
    plan.pilotPhone = pilot ? pilot->phone : QString();
    plan.typeOfFlight = LmfsTypeOfFlight::general;
    return plan;
}

std::chrono::minutes MapIfrHub::eteWithWinds(const EditingFlightPlan& route, const std::optional<Aircraft>& aircraft) const
{
    if (!aircraft || route.waypoints.size() < 2) {
        return std::chrono::minutes(0);
    }
    const LatLng middle = route.waypoints[route.waypoints.size() / 2].location;
    const QDateTime inAnHour = m_filing.clock->now().addSecs(3600);
    const MapRouteWinds* routeWinds = m_planning ? m_planning->winds() : nullptr;
    const std::optional<WindsAloftForecast> winds = routeWinds ? routeWinds->forTime(middle, inAnHour) : std::nullopt;
    return winds ? route.calculateEteWithWind(*winds, aircraft->cruiseSpeedKts) : route.calculateEte(aircraft->cruiseSpeedKts);
}

QCoro::Task<> MapIfrHub::showIfrHub(QWidget* context)
{
    QPointer<MapIfrHub> self(this);
    QPointer<QWidget> where(context);
    while (self && where) {
        auto once = self->showIfrHubOnce(where);
        const bool done = co_await std::move(once);
        if (done) {
            break;
        }
    }
}

QCoro::Task<bool> MapIfrHub::showIfrHubOnce(QWidget* context)
{
    QPointer<MapIfrHub> self(this);
    QPointer<QWidget> where(context);
    std::optional<FiledPlan> primary;
    {
        try {
            primary = FiledPlan::primary(FiledPlanStore(*m_filing.preferences, *m_filing.clock).activePlans());
        } catch (const std::exception& error) {
            // The list is only a status line here; the filed-plans sheet reports the failure.
            AppLogger::warning(kIfrHubLog, QStringLiteral("filed plans not read: %1").arg(QString::fromUtf8(error.what())));
        }
    }
    const std::vector<Entry> rows = entries(primary);
    AdaptiveSheetOptions options;
    options.dialogMaxWidth = 400;
    options.dialogMaxHeight = 440;
    options.initialChildSize = 0.46;
    AdaptiveSheet::Builder builder = [rows](AdaptiveSheet& sheet) { return menu(sheet, rows); };
    auto asking = AdaptiveSheet::show<QString>(context, std::move(builder), options);
    Q_EMIT opened();
    const std::optional<QString> chosen = co_await std::move(asking);
    if (!chosen || !self || !where) {
        co_return true;
    }
    if (*chosen == QLatin1String("routes")) {
        if (self->m_planning) {
            auto advising = self->m_planning->showRouteAdvisor();
            co_await std::move(advising);
        }
        co_return false;
    }
    if (*chosen == QLatin1String("briefing")) {
        auto briefing = self->showFssBriefing(where);
        co_await std::move(briefing);
        co_return false;
    }
    if (*chosen == QLatin1String("plans")) {
        auto plans = self->showFiledPlans(where);
        const bool away = co_await std::move(plans);
        co_return away;
    }
    auto filing = self->showFilingSheet(where);
    const bool away = co_await std::move(filing);
    co_return away;
}

QCoro::Task<bool> MapIfrHub::showFilingSheet(QWidget* context)
{
    const std::optional<EditingFlightPlan> route = m_planning ? m_planning->currentRoute() : std::nullopt;
    if (!route || route->waypoints.size() < 2) {
        co_return false;
    }
    QPointer<MapIfrHub> self(this);
    QPointer<QWidget> where(context);
    const std::optional<Aircraft> aircraft = m_planning->currentRouteAircraft();
    FilingSheetInputs inputs;
    inputs.departure = route->waypoints.front().identifier;
    inputs.destination = route->waypoints.back().identifier;
    inputs.route = routeText(*route);
    inputs.cruiseAltitudeFt = route->cruiseAltitude.value_or(0);
    const std::chrono::minutes ete = eteWithWinds(*route, aircraft);
    if (ete.count() > 0) {
        inputs.eteSeconds = std::chrono::duration_cast<std::chrono::seconds>(ete).count();
    }
    inputs.aircraft = aircraft;
    auto showing = FilingSheet::show(context, inputs, m_filing);
    const std::optional<QString> result = co_await std::move(showing);
    if (result && *result == QLatin1String("plans") && self && where) {
        auto plans = self->showFiledPlans(where);
        const bool away = co_await std::move(plans);
        co_return away;
    }
    co_return false;
}

QCoro::Task<bool> MapIfrHub::showFiledPlans(QWidget* context)
{
    QPointer<MapIfrHub> self(this);
    QPointer<QWidget> where(context);
    auto fileNew = std::make_shared<bool>(false);
    auto pad = std::make_shared<std::optional<ScratchpadPad>>();
    FiledPlanSheetCallbacks callbacks;
    const FilingServices filing = m_filing;
    callbacks.onApplyExpectedRoute = [where, filing](const QString& text) {
        if (where) {
            QCoro::Task<void> applying = FilingHost::applyExpectedRoute(where, filing, text);
            Q_UNUSED(applying);
        }
    };
    callbacks.onFileNew = [fileNew] { *fileNew = true; };
    callbacks.onOpenPad = [pad](const ScratchpadPad& chosen) { *pad = chosen; };
    auto showing = FiledPlanStatusSheet::show(context, m_filing, callbacks);
    co_await std::move(showing);
    if (*fileNew && self && where) {
        auto filingSheet = self->showFilingSheet(where);
        if (co_await std::move(filingSheet)) {
            co_return true;
        }
    }
    if (*pad && self && where) {
        if (AppRouter* router = AppRouter::of(where)) {
            router->go(QStringLiteral("/scratchpad/pad"), **pad);
            co_return true;
        }
    }
    co_return false;
}

QCoro::Task<> MapIfrHub::showFssBriefing(QWidget* context)
{
    const std::optional<EditingFlightPlan> route = m_planning ? m_planning->currentRoute() : std::nullopt;
    if (!route || route->waypoints.size() < 2) {
        co_return;
    }
    QPointer<MapIfrHub> self(this);
    QPointer<QWidget> where(context);
    const std::optional<Aircraft> aircraft = m_planning->currentRouteAircraft();
    std::optional<IcaoFilingProfile> profile;
    std::optional<PilotProfile> pilot;
    if (m_filing.preferences) {
        FilingProfileStore store(*m_filing.preferences);
        if (aircraft) {
            auto reading = store.loadAircraftProfile(aircraft->tailNumber);
            profile = co_await std::move(reading);
        }
        auto choosing = store.selectedPilot();
        pilot = co_await std::move(choosing);
    }
    if (!self || !where) {
        co_return;
    }
    const QDateTime now = m_filing.clock->now();
    const IcaoFlightPlan plan = briefingPlan(*route, aircraft, profile, pilot, now, eteWithWinds(*route, aircraft));
    if (!self->m_briefing) {
        if (MessageArea* area = MessageArea::of(where)) {
            area->showMessage(QStringLiteral("The flight-service briefing is not available in this version."), MessageArea::Kind::warning);
        }
        co_return;
    }
    auto briefing = self->m_briefing(where, plan);
    co_await std::move(briefing);
}

} // namespace qm
