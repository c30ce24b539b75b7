#include "presentation/sync/sync_status_presentation.h"

namespace qm {

SyncStatusPresentation SyncStatusPresentation::of(SyncStatus status, bool isOnline)
{
    if (!isOnline) {
        return {QStringLiteral("cloud_off"), amber(), QStringLiteral("Offline Mode"),
                QStringLiteral("Changes will sync when you're back online")};
    }
    switch (status) {
    case SyncStatus::synced:
        return {QStringLiteral("cloud_done"), green(), QStringLiteral("All Synced"), QStringLiteral("Your data is up to date")};
    case SyncStatus::syncing:
        return {QStringLiteral("cloud_sync"), blue(), QStringLiteral("Syncing"), QStringLiteral("Synchronizing your data...")};
    case SyncStatus::pending:
        return {QStringLiteral("cloud_upload"), amber(), QStringLiteral("Changes Pending"), QStringLiteral("Waiting to upload changes")};
    case SyncStatus::offline:
        return {QStringLiteral("cloud_off"), amber(), QStringLiteral("Offline Mode"), QStringLiteral("No internet connection")};
    case SyncStatus::error:
        return {QStringLiteral("cloud_off"), red(), QStringLiteral("Sync Error"), QStringLiteral("Some changes failed to sync")};
    }
    return of(SyncStatus::error, true);
}

QString SyncStatusPresentation::pendingText(int count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" item") : QStringLiteral(" items")) + QStringLiteral(" waiting to sync");
}

} // namespace qm
