#include "presentation/filing/filing_sheet_store.h"

#include "core/log/app_logger.h"
#include "data/filing/filed_plan_store.h"
#include "data/filing/filing_profile_store.h"

namespace qm {
namespace {

const QString kFilingSheetLog = QStringLiteral("FilingSheet");

} // namespace

QCoro::Task<FilingSheetStore::Pilots> FilingSheetStore::pilots(PreferencesStore& preferences)
{
    FilingProfileStore store(preferences);
    Pilots pilots;
    auto pilotsLoading = store.loadPilotProfiles();
    pilots.all = co_await std::move(pilotsLoading);
    auto selectedLoading = store.selectedPilot();
    pilots.selected = co_await std::move(selectedLoading);
    co_return pilots;
}

void FilingSheetStore::selectPilot(PreferencesStore& preferences, const QString& id)
{
    FilingProfileStore store(preferences);
    try {
        QCoro::Task<void> selecting = store.selectPilot(id);
        Q_UNUSED(selecting);
    } catch (const std::exception& error) {
        AppLogger::warning(kFilingSheetLog, QString::fromStdString(error.what()));
    }
}

std::optional<FiledPlan> FilingSheetStore::openPlan(PreferencesStore& preferences, Clock& clock)
{
    std::optional<FiledPlan> primary;
    try {
        primary = FiledPlan::primary(FiledPlanStore(preferences, clock).activePlans());
    } catch (const std::exception& error) {
        AppLogger::warning(kFilingSheetLog, QString::fromStdString(error.what()));
    }
    if (primary && primary->isTerminal()) {
        primary.reset();
    }
    return primary;
}

QCoro::Task<void> FilingSheetStore::saveBeforeFiling(PreferencesStore& preferences, std::optional<QString> tailNumber,
    IcaoFilingProfile profile, QString pilotName, QString pilotPhone, qint64 nowMs)
{
    FilingProfileStore store(preferences);
    try {
        if (tailNumber) {
            auto saving = store.saveAircraftProfile(*tailNumber, profile);
            co_await std::move(saving);
        }
        auto pilot = store.upsertSelectedPilot(pilotName, pilotPhone, nowMs);
        co_await std::move(pilot);
    } catch (const std::exception& error) {
        AppLogger::warning(kFilingSheetLog, QStringLiteral("profiles not saved: ") + QString::fromStdString(error.what()));
    }
}

} // namespace qm
