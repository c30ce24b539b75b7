#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace qm::services {

// How quillmarsh-services runs: where it keeps its data, which services it serves and on which
// ports. Read from the command line; every option has a default for the local flavour.
struct ServicesOptions {
    // The services, in the order they start, and their fixed ports.
    static const QStringList& serviceNames();
    static quint16 defaultPort(const QString& service);

    QString dataDir;
    QString packDir;
    QString tilesDir;
    QMap<QString, quint16> ports;
    QStringList only;
    QString portsFile;
    qint64 tokenLifetimeSeconds = 60;
    // The weather scenario's seed; unset: the default day.
    std::optional<quint64> weatherSeed;
    // The scenario's day began this long before the services started (its front further on).
    int weatherStartedHoursAgo = 0;

    bool runs(const QString& service) const { return only.isEmpty() || only.contains(service); }

    // Reads the arguments (the program's name first); an error text for options that make no
    // sense, or the help text when asked for it.
    static std::optional<ServicesOptions> parse(const QStringList& arguments, QString* message);
};

} // namespace qm::services
