#pragma once

#include "core/bloc/bloc.h"
#include "data/filing/filing_service.h"
#include "data/filing/fss_briefing_cache.h"
#include "domain/filing/fss_briefing.h"
#include "domain/filing/icao_flight_plan.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace qm {

enum class FssBriefingPhase { loading, loaded, error };

// No equality: every emitted state is a change.
struct FssBriefingState {
    FssBriefingPhase phase = FssBriefingPhase::loading;
    std::shared_ptr<const FssBriefing> briefing;
    QString errorMessage;
    bool fromCache = false;
    std::optional<QString> refreshError;
};

// The holder behind one opening of the flight-service briefing: shows the saved briefing for the
// route at once, asks the flight service for a fresh one, saves and shows it, and keeps the saved
// one on screen with a warning when the refresh fails. Reading, parsing and writing the (large)
// answers run on worker threads.
class FssBriefingCubit : public Cubit<FssBriefingState> {
    Q_OBJECT
public:
    static inline const QString kGenericFailure = QStringLiteral("Flight Service briefing failed — try again");

    FssBriefingCubit(FilingService service, FssBriefingCache cache, Clock& clock, QObject* parent = nullptr);

    // The plan's form fields with a 50 nm corridor; a zero flight duration is sent as one hour.
    static LmfsFields briefingFields(const IcaoFlightPlan& plan);
    // Starts from the loading state; completes when the load has finished.
    QCoro::Task<void> load(IcaoFlightPlan plan);

private:
    void failRefresh(const QString& message);

    FilingService m_service;
    FssBriefingCache m_cache;
};

} // namespace qm
