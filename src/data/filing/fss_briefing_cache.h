#pragma once

#include "core/utils/clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace qm {

struct CachedFssBriefing {
    QJsonObject response;
    QDateTime receivedAt;
};

struct CachedFssPdf {
    QString filePath;
    QDateTime savedAt;
};

// The last flight-service briefings and graphical briefings per departure and destination, in the
// "fss_briefings" folder: "fss_<DEP>_<DEST>.json" holds {"receivedAt", "response"} and ".pdf"
// the PDF bytes; at most ten of each kind are kept, the newest. Files are written whole through
// QSaveFile, so a crash mid-write leaves the older copy. Stateless and safe on a worker thread;
// every failure is a debug line and answers with nothing, so callers treat it as a miss.
class FssBriefingCache {
public:
    static constexpr int kMaxFilesPerKind = 10;

    // baseDirectory holds the "fss_briefings" folder.
    FssBriefingCache(QString baseDirectory, const Clock& clock);

    std::optional<CachedFssBriefing> load(const QString& departure, const QString& destination) const;
    void save(const QString& departure, const QString& destination, const QJsonObject& response) const;
    std::optional<QString> savePdf(const QString& departure, const QString& destination, const QByteArray& bytes) const;
    std::optional<CachedFssPdf> loadPdf(const QString& departure, const QString& destination) const;

    QString folder() const;
    // Moves the files of an "fss_briefings" folder below `oldBaseDirectory` into this cache's
    // folder. A file whose name is taken here already stays where it is, so nothing is lost and
    // a second run moves nothing more; the old folder goes once it is empty. Answers how many
    // files moved.
    int adoptFilesFrom(const QString& oldBaseDirectory) const;
    // "fss_" + upper-cased DEP_DEST with anything outside A–Z, 0–9 and "_" removed + ".json".
    static QString fileName(const QString& departure, const QString& destination);
    static QString cleanedRoute(const QString& departure, const QString& destination);

private:
    QString ensureFolder() const;
    void prune(const QString& folder, const QString& extension) const;

    QString m_base;
    const Clock* m_clock;
};

} // namespace qm
