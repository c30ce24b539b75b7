#pragma once

#include "data/aviation/airport_model.h"
#include "data/aviation/runway_model.h"
#include "domain/flight_plan/editing_flight_plan.h"
#include "domain/weather/convective_outlook.h"
#include "domain/weather/metar.h"
#include "domain/weather/notam.h"
#include "domain/weather/pirep.h"
#include "domain/weather/sigmet.h"
#include "domain/weather/taf.h"
#include "domain/weather/tfr.h"
#include "domain/weather/winds_aloft_forecast.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>
#include <vector>

namespace qm {

enum class SectionStatus { initial, loading, loaded, error };

// One part of the route briefing: it loads and fails on its own.
template <typename T>
struct BriefingSection {
    SectionStatus status = SectionStatus::initial;
    T data{};
    std::optional<QString> errorMessage;

    static BriefingSection loading(T data = T{}) { return {SectionStatus::loading, std::move(data), std::nullopt}; }
    static BriefingSection loaded(T data) { return {SectionStatus::loaded, std::move(data), std::nullopt}; }
    static BriefingSection failed(QString message) { return {SectionStatus::error, T{}, std::move(message)}; }
};

struct ArrivalInfo {
    AirportModel airport;
    QList<RunwayModel> runways;
    std::optional<Metar> metar;
};

// Point label to its forecasts, in wind-point order.
using BriefingWinds = QList<QPair<QString, std::vector<WindsAloftForecast>>>;
// Location identifier to its NOTAMs, in the service's order.
using BriefingNotams = QList<QPair<QString, std::vector<Notam>>>;

struct RouteBriefingState {
    std::optional<EditingFlightPlan> route;
    BriefingSection<std::vector<Metar>> metars;
    BriefingSection<std::vector<Taf>> tafs;
    BriefingSection<BriefingWinds> windsAloft;
    BriefingSection<std::vector<Sigmet>> sigmets;
    BriefingSection<std::vector<Pirep>> pireps;
    BriefingSection<std::vector<Tfr>> tfrs;
    BriefingSection<BriefingNotams> notams;
    BriefingSection<std::optional<ConvectiveOutlook>> convective;
    BriefingSection<std::optional<ArrivalInfo>> arrival;
    // Local time at which the last complete fetch ended.
    std::optional<QDateTime> lastUpdated;

    // initial when all are initial, else loading when any is, else error when any is, else loaded.
    SectionStatus overallStatus() const;
};

} // namespace qm
