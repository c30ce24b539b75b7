#pragma once

#include "data/logbook/logbook_entry_fields.h"
#include "domain/logbook/imported_flight.h"

#include <QByteArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <vector>

namespace qm {

class Database;

// The worker's side of a logbook import, on a connection of its own: the keys of the flights
// already stored, the stored text of each new flight, and the one transaction that stores and
// queues them.
class LogbookImportStore {
public:
    // How long each part of a store took, in milliseconds: for the import's benchmark, which
    // shows where its slowest runs lose their time.
    struct Phases {
        double storedKeys = 0.0;
        double rows = 0.0;
        double commit = 0.0;
    };

    // Skips flights already stored for the owner (or repeated in the file), then stores and
    // queues the rest in one transaction.
    static LogbookImportOutcome store(Database& db, const QString& owner, qint64 nowMs, const std::vector<ImportedFlight>& flights,
                                      Phases* phases = nullptr);

    // The stored row of an imported flight, with the given id and time of the import.
    static QJsonObject row(const ImportedFlight& flight, const QString& id, qint64 nowMs);
    // The same row as the text the cache stores, in UTF-8: the compact JSON text of row(), written
    // directly rather than through a QJsonObject, which costs more than the insert itself.
    static QByteArray rowText(const ImportedFlight& flight, const QString& id, qint64 nowMs);

    // The duplicate keys (LogbookDuplicateKey::of) of the owner's stored flights,
    // those waiting for deletion left out.
    static QSet<QString> storedKeys(Database& db, const QString& owner, qint64 nowMs);
};

} // namespace qm
