#pragma once

#include "presentation/sync/sync_state.h"

#include <QColor>
#include <QString>

namespace qm {

// How a sync state looks, the same in the badge and in the details sheet: the icon (a Material
// icon name), its colour, and the words. Offline wins over every status.
struct SyncStatusPresentation {
    QString icon;
    QColor color;
    QString title;
    QString subtitle;

    static SyncStatusPresentation of(SyncStatus status, bool isOnline);
    static SyncStatusPresentation of(const SyncState& state) { return of(state.status, state.isOnline); }

    static QColor green() { return QColor(0x4A, 0xDE, 0x80); }
    static QColor blue() { return QColor(0x60, 0xA5, 0xFA); }
    static QColor amber() { return QColor(0xFB, 0xBF, 0x24); }
    static QColor red() { return QColor(0xF8, 0x71, 0x71); }

    // "1 item waiting to sync", "3 items waiting to sync".
    static QString pendingText(int count);
};

} // namespace qm
