#pragma once

#include <QImage>
#include <QMutex>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qm {

// The plate pictures drawn before, kept on disk so that a plate drawn in an earlier session is on
// screen at once instead of after the engine's half second. A picture is filed under its file's
// PlatePictureCache identity and a hash of the file's bytes (a plate of a new cycle is drawn
// anew even where its path, time and size are the old one's), the page and its size in pixels.
//
// One file per picture: a header naming all of that, a checksum of the pixels and the pixels as
// they are in memory (reading them back is a copy, a few milliseconds for a whole page). A file
// that is short, unreadable or does not match its checksum is not used (and is deleted): the
// plate is drawn again. Written whole under a temporary name and renamed, so a quit during a
// write leaves no half picture. The folder holds at most the budget's bytes; the least recently
// used pictures go first.
//
// Every function but shared, openShared and closeShared (UI thread) reads or writes files: call
// them on a worker thread, which keeps the store it was given. They may be called on several
// threads at once.
class PlatePictureStore {
public:
    // About a dozen whole-page renders and their view-size pictures.
    static constexpr qint64 kDefaultBudgetBytes = 256LL * 1024 * 1024;

    explicit PlatePictureStore(QString folder, qint64 budgetBytes = kDefaultBudgetBytes);

    // The one the plate viewer and the prerenderer use; null until openShared (the program opens
    // it under its cache folder; tests that want one open it in a folder of their own).
    static std::shared_ptr<PlatePictureStore> shared();
    static void openShared(const QString& folder, qint64 budgetBytes = kDefaultBudgetBytes);
    static void closeShared();

    // What a picture of the file is filed under: its PlatePictureCache identity and a hash of its
    // bytes; empty when the file cannot be read.
    static QString contentKey(const QString& path);

    // The picture of that page whose size is size or, failing that, the closest whose sides are
    // each within tolerance (a fraction) of size's.
    std::optional<QImage> find(const QString& key, int page, QSize size, double tolerance = 0.0);
    // Keeps image for the page beside its pictures of other sizes, then trims the folder to the
    // budget.
    void keep(const QString& key, int page, const QImage& image);

    struct Found {
        // The file's contentKey, read before the lookup: a picture drawn next is kept under it.
        QString key;
        std::optional<QImage> image;
    };
    // The first of the wanted sizes (each with its tolerance) held for path's page, if any.
    static Found findFirst(PlatePictureStore& store, const QString& path, int page, const std::vector<std::pair<QSize, double>>& wanted);
    // keep on a worker thread of the global pool, which holds the store until it is done. From
    // any thread.
    static void keepLater(std::shared_ptr<PlatePictureStore> store, QString key, int page, QImage image);

    QString folder() const { return m_folder; }
    // The bytes the folder's pictures take now.
    qint64 bytes() const;

private:
    std::optional<QImage> read(const QString& file, const QString& key, int page, QSize size) const;
    void trim();

    QString m_folder;
    qint64 m_budget;
    // One trim at a time.
    QMutex m_trimming;
};

} // namespace qm
