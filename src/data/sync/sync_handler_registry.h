#pragma once

#include "data/sync/sync_handler.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>

namespace qm {

// The sync handler of each entity kind a queue row can name (`sync_queue.entity_type`).
class SyncHandlerRegistry {
public:
    // Every kind the app queues with its handler: the one place a kind is wired to its sending.
    static SyncHandlerRegistry standard();

    // Adds the handler of a kind, replacing the one it had.
    void add(const QString& entityType, std::unique_ptr<SyncHandler> handler);
    // None for a kind without a handler.
    const SyncHandler* find(const QString& entityType) const;
    QStringList kinds() const;

private:
    std::map<QString, std::unique_ptr<SyncHandler>> m_handlers;
};

} // namespace qm
