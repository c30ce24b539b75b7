#include "server/services_options.h"

#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>

namespace qm::services {

const QStringList& ServicesOptions::serviceNames()
{
    static const QStringList names{QStringLiteral("auth"),    QStringLiteral("backend"), QStringLiteral("data"),
                                   QStringLiteral("weather"), QStringLiteral("errors"),  QStringLiteral("tiles")};
    return names;
}

quint16 ServicesOptions::defaultPort(const QString& service)
{
    return static_cast<quint16>(47810 + serviceNames().indexOf(service));
}

std::optional<ServicesOptions> ServicesOptions::parse(const QStringList& arguments, QString* message)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Serves, on 127.0.0.1 only, the hosted services the Quillmarsh application calls: auth, backend, data, weather, errors, tiles."));
    parser.addHelpOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("Folder for the services' own files (databases, key, outbox)."),
                                     QStringLiteral("dir"));
    const QCommandLineOption packDir(QStringLiteral("pack-dir"), QStringLiteral("Folder the data host serves (default <data-dir>/pack)."),
                                     QStringLiteral("dir"));
    const QCommandLineOption tilesDir(QStringLiteral("tiles-dir"), QStringLiteral("Folder of street-map tiles z/x/y.png (default <pack-dir>/tiles)."),
                                      QStringLiteral("dir"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("A service's port, e.g. backend=47811; 0 picks a free one. Repeatable."),
                                  QStringLiteral("service=port"));
    const QCommandLineOption freePorts(QStringLiteral("free-ports"), QStringLiteral("Every service on a free port."));
    const QCommandLineOption only(QStringLiteral("only"), QStringLiteral("Run only these services (comma-separated)."), QStringLiteral("list"));
    const QCommandLineOption portsFile(QStringLiteral("ports-file"), QStringLiteral("Write the chosen ports there as JSON once serving."),
                                       QStringLiteral("file"));
    const QCommandLineOption tokenLifetime(QStringLiteral("token-lifetime"), QStringLiteral("Session token lifetime in seconds (default 60)."),
                                           QStringLiteral("seconds"));
    const QCommandLineOption weatherSeed(QStringLiteral("weather-seed"), QStringLiteral("Seed of the made-up weather (default: the usual day)."),
                                         QStringLiteral("number"));
    const QCommandLineOption weatherAge(QStringLiteral("weather-started-hours-ago"),
                                        QStringLiteral("Start the made-up day this many hours before now, 0 to 12 (default 0)."), QStringLiteral("hours"));
    parser.addOptions({dataDir, packDir, tilesDir, port, freePorts, only, portsFile, tokenLifetime, weatherSeed, weatherAge});
    if (!parser.parse(arguments)) {
        *message = parser.errorText();
        return std::nullopt;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        *message = parser.helpText();
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *message = QStringLiteral("unexpected argument: ") + parser.positionalArguments().first();
        return std::nullopt;
    }

    ServicesOptions options;
    options.dataDir = parser.isSet(dataDir) ? parser.value(dataDir)
                                            : QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                                                  .filePath(QStringLiteral("quillmarsh-services"));
    options.packDir = parser.isSet(packDir) ? parser.value(packDir) : QDir(options.dataDir).filePath(QStringLiteral("pack"));
    options.tilesDir = parser.isSet(tilesDir) ? parser.value(tilesDir) : QDir(options.packDir).filePath(QStringLiteral("tiles"));
    options.portsFile = parser.value(portsFile);
    if (parser.isSet(weatherSeed)) {
        bool ok = false;
        options.weatherSeed = parser.value(weatherSeed).toULongLong(&ok);
        if (!ok) {
            *message = QStringLiteral("--weather-seed wants a whole number");
            return std::nullopt;
        }
    }
    if (parser.isSet(weatherAge)) {
        bool ok = false;
        options.weatherStartedHoursAgo = parser.value(weatherAge).toInt(&ok);
        if (!ok || options.weatherStartedHoursAgo < 0 || options.weatherStartedHoursAgo > 12) {
            *message = QStringLiteral("--weather-started-hours-ago wants a whole number from 0 to 12");
            return std::nullopt;
        }
    }
    for (const QString& name : serviceNames()) {
        options.ports.insert(name, parser.isSet(freePorts) ? 0 : defaultPort(name));
    }
    for (const QString& entry : parser.values(port)) {
        const QString name = entry.section(QLatin1Char('='), 0, 0);
        bool ok = false;
        const uint number = entry.section(QLatin1Char('='), 1).toUInt(&ok);
        if (!serviceNames().contains(name) || !ok || number > 65535) {
            *message = QStringLiteral("--port wants service=port with a service of: ") + serviceNames().join(QStringLiteral(", "));
            return std::nullopt;
        }
        options.ports.insert(name, static_cast<quint16>(number));
    }
    if (parser.isSet(only)) {
        for (const QString& name : parser.value(only).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (!serviceNames().contains(name.trimmed())) {
                *message = QStringLiteral("--only names an unknown service: ") + name;
                return std::nullopt;
            }
            options.only << name.trimmed();
        }
    }
    if (parser.isSet(tokenLifetime)) {
        bool ok = false;
        options.tokenLifetimeSeconds = parser.value(tokenLifetime).toLongLong(&ok);
        if (!ok || options.tokenLifetimeSeconds < 1 || options.tokenLifetimeSeconds > 24 * 3600) {
            *message = QStringLiteral("--token-lifetime wants 1 to 86400 seconds");
            return std::nullopt;
        }
    }
    return options;
}

} // namespace qm::services
