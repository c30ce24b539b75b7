#pragma once

#include "core/utils/clock.h"
#include "domain/weather/tfr.h"

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace qm {

// The last TFR list the weather API delivered, in "tfr_cache.json" of the given data directory, so that TFRs can still be shown when a fetch fails (offline at start-up). The file
// is {"fetchedAt": UTC ISO-8601 text, "tfrs": [Tfr JSON, ...]}. It is written to
// "tfr_cache.json.tmp" and renamed into place, so a crash or a full disk midway never loses the
// previous list and a load never sees half a file.
class TfrDiskCache {
public:
    struct Entry {
        // UTC.
        QDateTime fetchedAt;
        std::vector<Tfr> tfrs;

        bool operator==(const Entry&) const = default;
    };

    // The clock stands in for the dates a stored TFR lacks (see Tfr::fromJson).
    TfrDiskCache(const QString& dataDirectory, Clock& clock);

    // Never fails: a failure is logged and the previous file stays.
    QCoro::Task<> save(std::vector<Tfr> tfrs, QDateTime fetchedAt);
    // Nothing when there is no file (silently) or it cannot be used (logged): not JSON, a missing
    // or mistyped key, a time that does not parse, or any TFR that cannot be read, since a list
    // with a restriction missing must never pass for the whole list.
    QCoro::Task<std::optional<Entry>> load();

    const QString& filePath() const { return m_filePath; }

private:
    QString m_filePath;
    Clock* m_clock;
};

} // namespace qm
