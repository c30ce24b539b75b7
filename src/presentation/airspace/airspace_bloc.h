#pragma once

#include "core/bloc/loading_bloc.h"
#include "domain/aviation/airspace.h"

#include <QDateTime>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace qm {

class DatabaseHelper;

enum class AirspaceStatus { initial, loading, loaded, error };

// The map's airspaces: class B and C, and the special-use areas (MOA, restricted, prohibited).
struct AirspaceState {
    std::vector<Airspace> airspaces;
    std::vector<Airspace> suaAirspaces;
    // Of the class B/C load.
    AirspaceStatus status = AirspaceStatus::initial;
    std::optional<QString> errorMessage;
    // Local time of the last class B/C load that succeeded.
    std::optional<QDateTime> lastUpdated;

    bool operator==(const AirspaceState&) const = default;
};

struct LoadAirspace {
    bool operator==(const LoadAirspace&) const = default;
};
struct RefreshAirspace {
    bool operator==(const RefreshAirspace&) const = default;
};
struct ClearAirspace {
    bool operator==(const ClearAirspace&) const = default;
};
struct LoadSua {
    bool operator==(const LoadSua&) const = default;
};
using AirspaceEvent = std::variant<LoadAirspace, RefreshAirspace, ClearAirspace, LoadSua>;

// Where the airspaces come from; both throw on a database problem.
struct AirspaceSources {
    std::function<QCoro::Task<QList<Airspace>>(QStringList classes)> byClass;
    std::function<QCoro::Task<QList<Airspace>>()> sua;

    // Over the aviation database (a fresh data source per call).
    static AirspaceSources over(DatabaseHelper& helper);
};

// The map's airspace holder. LoadAirspace shows its progress and failure in the status;
// RefreshAirspace and LoadSua only log a failure and keep what is held.
class AirspaceBloc : public LoadingBloc<AirspaceEvent, AirspaceState> {
public:
    AirspaceBloc(AirspaceSources sources, Clock& clock, QObject* parent = nullptr);
    ~AirspaceBloc() override;

private:
    QCoro::Task<> onLoad(bool refresh);
    QCoro::Task<> onLoadSua();

    AirspaceSources m_sources;
};

} // namespace qm
