#include "presentation/map/map_tap_handler.h"

#include "domain/weather/cloud_vis_grid.h"
#include "presentation/common/route_location.h"

#include "core/log/app_logger.h"
#include "data/registry/registry_local_data_source.h"
#include "data/share/share_service.h"
#include "domain/common/geodesy.h"
#include "domain/navigation/unit_formatter.h"
#include "domain/waypoints/share_envelope.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/app_router.h"
#include "presentation/common/message_area.h"
#include "presentation/flight_plan/flight_plan_bloc.h"
#include "presentation/map/convective_risk_area_sheet.h"
#include "presentation/map/map_hit_tests.h"
#include "presentation/map/map_layer_controller.h"
#include "presentation/map/metar_sheet.h"
#include "presentation/map/traffic_details_sheet.h"
#include "presentation/map/weather_point_query_sheet.h"

#include <QLocale>

#include <cmath>

namespace qm {
namespace {

const QString kTapLog = QStringLiteral("MapScreen");
constexpr double kTapFeetPerMetre = 3.28084;

// Hands the waypoint to the share service as a link; a failure is logged (the pilot sees the
// share sheet not open).
QCoro::Task<void> shareWaypointLink(ShareService* share, UserWaypoint waypoint)
{
    const QString caption = QStringLiteral("Quillmarsh waypoint ") + waypoint.name;
    const QString token = ShareEnvelope::encodeWaypoint(SharedWaypoint{waypoint.name, waypoint.lat, waypoint.lng, waypoint.note});
    try {
        QCoro::Task<void> sharing = share->shareText(ShareEnvelope::shareText(token, caption), caption);
        co_await std::move(sharing);
    } catch (const std::exception& error) {
        AppLogger::warning(kTapLog, QStringLiteral("Waypoint share failed: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace

MapTapHandler::MapTapHandler(Context context, MapSheetConnections sheets, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_sheets(std::move(sheets))
{
}

MapTapHandler::~MapTapHandler()
{
    *m_alive = false;
}

void MapTapHandler::noSheet(const char* what) const
{
    AppLogger::debug(kTapLog, QStringLiteral("No %1 sheet yet").arg(QString::fromLatin1(what)));
}

std::optional<LatLng> MapTapHandler::ownPosition() const
{
    const LocationState& state = location();
    if (state.status == LocationStatus::tracking && state.position) {
        return state.position;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- tap dispatch

void MapTapHandler::onMapTap(LatLng point)
{
    const MapLayerInputs& in = *m_context.inputs;
    const MapLayerSwitches& on = m_context.layers->switches();
    const QDateTime now = m_context.clock->now();
    if (on.showTfrs && in.tfrs && !in.tfrs->empty()) {
        if (const Tfr* tfr = MapHitTests::findTfrAtPoint(*in.tfrs, point, now, m_tfrShapes.shapesFor(in.tfrs, &MapHitTests::tfrShapes))) {
            if (m_sheets.showTfrDetail) {
                m_sheets.showTfrDetail(m_context.screen, *tfr);
            } else {
                noSheet("TFR");
            }
            return;
        }
    }
    if (on.showSigmets && in.sigmets && !in.sigmets->empty()) {
        const std::vector<const Sigmet*> hits = MapHitTests::findSigmetsAtPoint(*in.sigmets, point, now,
            m_sigmetShapes.shapesFor(in.sigmets, &MapHitTests::sigmetShapes));
        if (hits.size() == 1) {
            if (m_sheets.showSigmetDetail) {
                m_sheets.showSigmetDetail(m_context.screen, *hits.front());
            } else {
                noSheet("SIGMET");
            }
            return;
        }
        if (hits.size() > 1) {
            std::vector<Sigmet> sorted;
            sorted.reserve(hits.size());
            for (const Sigmet* sigmet : hits) {
                sorted.push_back(*sigmet);
            }
            showSigmetPicker(std::move(sorted));
            return;
        }
    }
    const Airspace* airspace = nullptr;
    if (on.showSua && in.suaAirspaces && !in.suaAirspaces->empty()) {
        airspace = MapHitTests::findAirspaceAtPoint(*in.suaAirspaces, point, m_suaShapes.shapesFor(in.suaAirspaces, &MapHitTests::airspaceShapes));
    }
    if (!airspace && on.showAirspace && in.airspaces && !in.airspaces->empty()) {
        airspace = MapHitTests::findAirspaceAtPoint(*in.airspaces, point, m_airspaceShapes.shapesFor(in.airspaces, &MapHitTests::airspaceShapes));
    }
    if (airspace) {
        if (m_sheets.showAirspaceDetail) {
            m_sheets.showAirspaceDetail(m_context.screen, *airspace);
        } else {
            noSheet("airspace");
        }
        return;
    }
    // The inputs hold the outlook of the timeline's day while the convective layer is on.
    if (in.convectiveOutlook && !in.convectiveOutlook->riskAreas.empty()) {
        if (const ConvectiveRiskArea* area = MapHitTests::findRiskAreaAtPoint(*in.convectiveOutlook, point)) {
            showRiskAreaDetail(*area, *in.convectiveOutlook);
            return;
        }
    }
    if (hasQueryableWeatherAt(point)) {
        showWeatherPointQuery(point);
    }
}

void MapTapHandler::showSigmetPicker(std::vector<Sigmet> sigmets)
{
    AdaptiveSheetOptions options;
    options.dialogMaxWidth = 500;
    options.dialogMaxHeight = 600;
    options.maxChildSize = 0.6;
    options.initialChildSize = 0.6;
    QPointer<MapTapHandler> self(this);
    AdaptiveSheet::open(m_context.screen, [self, sigmets, look = m_sheets.hazardLook](AdaptiveSheet& sheet) -> QWidget* {
        auto* picker = new SigmetPickerSheet(sigmets, look);
        QObject::connect(picker, &SigmetPickerSheet::picked, &sheet, [self, sigmets, &sheet](int index) {
            sheet.dismiss();
            if (self && index >= 0 && index < static_cast<int>(sigmets.size())) {
                if (self->m_sheets.showSigmetDetail) {
                    self->m_sheets.showSigmetDetail(self->m_context.screen, sigmets[static_cast<std::size_t>(index)]);
                } else {
                    self->noSheet("SIGMET");
                }
            }
        });
        return picker;
    }, options);
}

void MapTapHandler::showRiskAreaDetail(const ConvectiveRiskArea& area, const ConvectiveOutlook& outlook)
{
    AdaptiveSheetOptions options;
    options.dialogMaxWidth = 500;
    options.dialogMaxHeight = 600;
    options.maxChildSize = 0.6;
    AdaptiveSheet::open(m_context.screen, [area, outlook](AdaptiveSheet&) -> QWidget* { return new ConvectiveRiskAreaSheet(area, outlook); },
        options);
}

// ---------------------------------------------------------------- marker sheets

void MapTapHandler::showMetarSheet(const Metar& metar)
{
    AdaptiveSheetOptions options;
    options.dialogMaxWidth = 500;
    options.dialogMaxHeight = 700;
    const TemperatureUnits units = m_context.preferences ? m_context.preferences().temperatureUnits : TemperatureUnits::c;
    const Clock* clock = m_context.clock;
    AdaptiveSheet::open(m_context.screen, [metar, units, clock](AdaptiveSheet& sheet) -> QWidget* {
        auto* content = new MetarSheet(metar, units, *clock);
        content->setCloseVisible(sheet.form() == AdaptiveSheet::Form::bottomSheet);
        QObject::connect(content, &MetarSheet::closeRequested, &sheet, [&sheet] { sheet.dismiss(); });
        return content;
    }, options);
}

void MapTapHandler::showPirepDetail(const Pirep& pirep)
{
    if (m_sheets.showPirepDetail) {
        m_sheets.showPirepDetail(m_context.screen, pirep);
    } else {
        noSheet("PIREP");
    }
}

void MapTapHandler::showObstacleDetail(const Obstacle& obstacle)
{
    const LocationState& state = location();
    // Only an altitude above sea level is compared with an obstacle's top (not a pressure altitude).
    const std::optional<double> msl = state.mslAltitude();
    const std::optional<double> ownFt = msl ? std::optional<double>(*msl * kTapFeetPerMetre) : std::nullopt;
    const bool reliable = state.verticalAccuracy && *state.verticalAccuracy > 0 && *state.verticalAccuracy <= 30;
    if (m_sheets.showObstacleDetail) {
        m_sheets.showObstacleDetail(m_context.screen, obstacle, ownFt, reliable);
    } else {
        noSheet("obstacle");
    }
}

void MapTapHandler::showUserWaypointActions(const UserWaypoint& waypoint)
{
    const std::optional<LatLng> own = ownPosition();
    UserWaypointActions actions;
    if (own) {
        const UserPreferences prefs = m_context.preferences ? m_context.preferences() : UserPreferences::defaults(0);
        actions.distanceText = UnitFormatter::distance(prefs.distanceUnits, Geodesy::distanceMeters(*own, waypoint.location()) / 1852.0);
    }
    Waypoint routePoint;
    routePoint.type = WaypointType::fix;
    routePoint.identifier = waypoint.name;
    routePoint.location = waypoint.location();
    const auto flightPlans = m_context.flightPlans;
    actions.addToRoute = [flightPlans, routePoint] {
        if (FlightPlanBloc* bloc = flightPlans ? flightPlans() : nullptr) {
            bloc->add(AddWaypoint{routePoint, std::nullopt});
        }
    };
    if (own) {
        actions.directTo = [flightPlans, routePoint, position = *own] {
            if (FlightPlanBloc* bloc = flightPlans ? flightPlans() : nullptr) {
                bloc->add(DirectToNewPoint{routePoint, position});
            }
        };
    }
    ShareService* share = m_context.share;
    actions.share = [share, waypoint] {
        if (share) {
            shareWaypointLink(share, waypoint);
        }
    };
    QPointer<MapTapHandler> self(this);
    actions.edit = [self, waypoint] {
        if (self && self->m_sheets.saveWaypointDialog) {
            self->m_sheets.saveWaypointDialog(self->m_context.screen, waypoint.location(), waypoint);
        }
    };
    actions.remove = [self, waypoint]() {
        if (!self || !self->m_sheets.confirmUserWaypointDelete) {
            return;
        }
        [](QPointer<MapTapHandler> self, UserWaypoint waypoint) -> QCoro::Task<void> {
            auto asking = self->m_sheets.confirmUserWaypointDelete(self->m_context.screen, waypoint);
            const bool confirmed = co_await std::move(asking);
            if (confirmed && self && self->m_sheets.deleteUserWaypoint) {
                self->m_sheets.deleteUserWaypoint(waypoint.id);
            }
        }(self, waypoint);
    };
    if (m_sheets.showUserWaypointActions) {
        m_sheets.showUserWaypointActions(m_context.screen, waypoint, std::move(actions));
    } else {
        noSheet("user waypoint");
    }
}

// ---------------------------------------------------------------- weather point query

QString MapTapHandler::ceilingReadout(std::optional<double> ceilingFt, std::optional<double> visibilitySm)
{
    return qm::ceilingReadout(ceilingFt, visibilitySm);
}

QString MapTapHandler::visibilityReadout(std::optional<double> visibilitySm) { return qm::visibilityReadout(visibilitySm); }

bool MapTapHandler::hasQueryableWeatherAt(LatLng point) const
{
    const MapLayerController& layers = *m_context.layers;
    if (layers.settings().overlayOn(QStringLiteral("wind")) && layers.windGrid() && layers.windGrid()->sampleAt &&
        layers.windGrid()->sampleAt(point.latitude, point.longitude)) {
        return true;
    }
    return layers.cloudVisEnabled();
}

QCoro::Task<std::vector<std::pair<QString, QString>>> MapTapHandler::pointQueryRows(LatLng point)
{
    const std::shared_ptr<bool> alive = m_alive;
    MapLayerController& layers = *m_context.layers;
    std::vector<std::pair<QString, QString>> rows;
    if (layers.settings().overlayOn(QStringLiteral("wind")) && layers.windGrid() && layers.windGrid()->sampleAt) {
        if (const std::optional<MapWindSample> sample = layers.windGrid()->sampleAt(point.latitude, point.longitude)) {
            rows.emplace_back(QStringLiteral("Wind"), WeatherPointQuerySheet::windText(sample->directionDegrees, sample->speedKnots));
        }
    }
    if (!layers.cloudVisEnabled()) {
        co_return rows;
    }
    const bool cloudBases = layers.settings().overlayOn(QStringLiteral("cloud_bases"));
    const bool visibility = layers.settings().overlayOn(QStringLiteral("visibility"));
    const int hour = MapLayerController::forecastHour(layers.holders().forecastOffsetMinutes, 36);
    std::optional<CloudVisPoint> values;
    MapCloudVisSource* source = layers.connections().cloudVis;
    if (source) {
        values = source->residentPointValues(hour, point.latitude, point.longitude);
        if (!values) {
            try {
                auto asking = source->getPoint(hour, point.latitude, point.longitude);
                values = co_await std::move(asking);
            } catch (const std::exception& error) {
                if (*alive) {
                    AppLogger::debug(kTapLog, QStringLiteral("Point query failed: ") + QString::fromUtf8(error.what()));
                }
                values.reset();
            }
        }
    }
    if (!*alive) {
        co_return {};
    }
    if (cloudBases) {
        rows.emplace_back(QStringLiteral("Ceiling"), values ? ceilingReadout(values->ceilingFt, values->visibilitySm) : QStringLiteral("unavailable"));
    }
    if (visibility) {
        rows.emplace_back(QStringLiteral("Visibility"), values ? visibilityReadout(values->visibilitySm) : QStringLiteral("unavailable"));
    }
    co_return rows;
}

QCoro::Task<void> MapTapHandler::showWeatherPointQuery(LatLng point)
{
    const std::shared_ptr<bool> alive = m_alive;
    auto gathering = pointQueryRows(point);
    std::vector<std::pair<QString, QString>> rows = co_await std::move(gathering);
    if (!*alive || rows.empty() || !m_context.screen) {
        co_return;
    }
    AdaptiveSheetOptions options;
    options.dialogMaxWidth = 420;
    options.dialogMaxHeight = 360;
    options.initialChildSize = 0.35;
    AdaptiveSheet::open(m_context.screen, [point, rows](AdaptiveSheet&) -> QWidget* { return new WeatherPointQuerySheet(point, rows); },
        options);
}

// ---------------------------------------------------------------- long press

void MapTapHandler::onMapLongPress(LatLng point)
{
    if (m_sheets.loadNearbyAirports) {
        m_sheets.loadNearbyAirports(point.latitude, point.longitude, 25.0);
    }
    AddWaypointSheetRequest request;
    request.point = point;
    if (m_sheets.nearbyAirports) {
        request.nearby = m_sheets.nearbyAirports();
    } else {
        request.nearby.loading = static_cast<bool>(m_sheets.loadNearbyAirports);
        // Without an airport holder no facility lookup runs: the frequencies tab says none found.
        request.nearby.traconLookupComplete = !m_sheets.loadNearbyAirports;
    }
    request.readNearby = m_sheets.nearbyAirports;
    request.watchNearby = m_sheets.watchNearbyAirports;
    request.ownPosition = ownPosition();
    QPointer<QWidget> screen(m_context.screen);
    request.onAirport = [screen, navigate = m_sheets.navigate](const QString& airportId) {
        const QString location = RouteLocation::withQuery(QStringLiteral("/plates"), QStringLiteral("airport"), airportId);
        if (navigate) {
            navigate(location);
        } else if (AppRouter* router = screen ? AppRouter::of(screen) : nullptr) {
            router->go(location);
        }
    };
    QPointer<MapTapHandler> self(this);
    request.onSave = [self, point] {
        if (self) {
            self->saveUserWaypointAt(point);
        }
    };
    if (m_sheets.showAddWaypointSheet) {
        m_sheets.showAddWaypointSheet(m_context.screen, std::move(request));
    } else {
        noSheet("add-waypoint");
    }
}

QCoro::Task<void> MapTapHandler::saveUserWaypointAt(LatLng point)
{
    if (!m_sheets.saveWaypointDialog) {
        noSheet("save-waypoint");
        co_return;
    }
    const std::shared_ptr<bool> alive = m_alive;
    QPointer<QWidget> screen(m_context.screen);
    auto asking = m_sheets.saveWaypointDialog(m_context.screen, point, std::nullopt);
    const std::optional<UserWaypoint> saved = co_await std::move(asking);
    if (!saved || !*alive || !screen) {
        co_return;
    }
    if (MessageArea* messages = MessageArea::of(screen)) {
        messages->showMessage(QStringLiteral("Waypoint ") + saved->name + QStringLiteral(" saved — search it by name in routes"),
            MessageArea::Kind::success, 3000);
    }
}

QCoro::Task<> MapTapHandler::showTrafficDetails(Traffic target, std::optional<double> ownAltitudeFt)
{
    // The registry answers first, so a target that sends a call sign still shows its registration.
    QPointer<MapTapHandler> self(this);
    std::optional<AircraftRegistration> registration;
    if (m_context.registry) {
        try {
            registration = co_await m_context.registry->lookupByIcao(target.icaoAddress);
        } catch (const std::exception& error) {
            AppLogger::debug(kTapLog, QStringLiteral("Registry lookup failed: ") + QString::fromUtf8(error.what()));
        }
    }
    if (!self || !m_context.screen) {
        co_return;
    }
    const UserPreferences prefs = m_context.preferences ? m_context.preferences() : UserPreferences::defaults(0);
    AdaptiveSheetOptions options;
    options.dialogMaxWidth = 500;
    options.dialogMaxHeight = 600;
    AdaptiveSheet::open(m_context.screen, [target, ownAltitudeFt, registration, prefs](AdaptiveSheet& sheet) -> QWidget* {
        auto* details = new TrafficDetailsSheet(target, ownAltitudeFt, 0, registration, prefs.altitudeUnits, prefs.speedUnits);
        QObject::connect(details, &TrafficDetailsSheet::closeRequested, &sheet, [&sheet] { sheet.dismiss(); });
        return details;
    }, options);
}

} // namespace qm
