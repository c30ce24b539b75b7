#pragma once

#include <QString>

namespace qm {

// Replacing and deleting the aviation database file. A downloaded file is copied to a ".tmp"
// sibling and checked there, while the live file and its connection stay untouched; only a
// checked copy is renamed into place. The caller closes the live connection between the two
// steps. SQLite's side files of the live file go with it: a leftover journal of the old file
// must never be applied to the file renamed into its place.
class AviationFileSwap {
public:
    // Over the database file at `path`.
    explicit AviationFileSwap(QString path);

    QString path() const { return m_path; }
    QString tmpPath() const;

    // Copies `sourcePath` to the ".tmp" sibling and checks the copy: it opens, has an `airports`
    // table whose first row reads, and gains the weather cache tables and the query indexes.
    // Touches only the copy, so it may run on a worker thread. Throws DatabaseError saying why
    // the copy is unusable, and leaves no copy behind then.
    static void prepare(const QString& sourcePath, const QString& tmpPath);
    // The downloaded file before anything is copied: an SQLite file whose tables the app reads
    // are tables (not views), with their columns, and no triggers. Throws DatabaseError.
    static void checkSource(const QString& sourcePath);

    // Renames the prepared copy over the file, its side files removed first. On failure the copy
    // is removed, the previous file stays in place, and DatabaseError says why.
    void moveIntoPlace() const;

    // Deletes the file, its side files and a leftover copy. Throws DatabaseError when the file
    // cannot be deleted.
    void removeAll() const;

private:
    static void removeSideFiles(const QString& path);

    QString m_path;
};

} // namespace qm
