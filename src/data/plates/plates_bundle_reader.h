#pragma once

#include "domain/plates/plate.h"
#include "domain/plates/plates_manifest.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

namespace qm {

// A step of a plates install that failed; its message is shown to the pilot as it stands.
class PlatesInstallError : public std::runtime_error {
public:
    explicit PlatesInstallError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Reads one state's plates bundle (a ZIP of PDFs in airport folders and its "index.json"): its
// digest, its entries unpacked into a folder within a budget, and the plate rows of its index.
// Everything throws PlatesInstallError; nothing here touches the plates index.
class PlatesBundleReader {
public:
    // What unpacking a bundle may write, every entry and all of them together.
    struct Budget {
        qint64 maxBytes = 0;     // a few times the bundle's listed size, with a margin
        qint64 listedBytes = 0;  // the bundle's size in the manifest, for the message
        qint64 freeBytes = 0;    // free disk space less a reserve
    };
    static Budget budgetFor(const PlatesBundleInfo& bundle, const QString& platesDir);

    // The lower-case hexadecimal SHA-256 of the file.
    static QString sha256OfFile(const QString& path);
    // Unpacks every file entry but "index.json" into tmpDir (emptied first) and answers that
    // index's bytes, none when there is no index. Entries whose names would leave the folder are
    // named in skipped and not written. The sizes the archive declares are checked against the
    // budget before anything is written, and what is written is counted as it goes: the first
    // excess stops it with an error that says so (the caller removes the folder).
    static std::optional<QByteArray> unpack(const QString& zipPath, const QString& tmpDir, QStringList& skipped, const Budget& budget);
    // The plate rows of the index; airports and PDFs whose names are not plain are left out (and
    // named in skipped), so every path stays inside the state's folder.
    static std::vector<Plate> platesFromIndex(const std::optional<QByteArray>& bytes, const QString& state, const QString& stateDir,
                                              QStringList& skipped);
};

} // namespace qm
