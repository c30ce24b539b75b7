#pragma once

#include "core/utils/clock.h"
#include "domain/filing/icao_flight_plan.h"
#include "domain/filing/pilot_profile.h"
#include "domain/flight_plan/filed_plan.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

#include <optional>

namespace qm {

class PreferencesStore;

// What the filing sheet keeps in the device's stores besides the aircraft's filing profile: the
// pilots and the one selected, and the plan already on file. A failed save or read is logged and
// the sheet goes on: filing never waits on them.
struct FilingSheetStore {
    struct Pilots {
        QList<PilotProfile> all;
        std::optional<PilotProfile> selected;
    };
    static QCoro::Task<Pilots> pilots(PreferencesStore& preferences);
    // Marks the pilot selected for the next plans.
    static void selectPilot(PreferencesStore& preferences, const QString& id);
    // The primary plan on file that is not over yet.
    static std::optional<FiledPlan> openPlan(PreferencesStore& preferences, Clock& clock);
    // Before filing: the aircraft's profile (with a tail number) and the pilot as the form has them.
    static QCoro::Task<void> saveBeforeFiling(PreferencesStore& preferences, std::optional<QString> tailNumber, IcaoFilingProfile profile,
        QString pilotName, QString pilotPhone, qint64 nowMs);
};

} // namespace qm
