// quillmarsh-receiver: a portable ADS-B receiver on this machine, for running and testing the
// application without one. It sends only to 127.0.0.1 (or the loopback address a display
// announced itself from).
#include "flight/route_resolver.h"
#include "receiver_simulator.h"
#include "scenario/scenario_stations.h"
#include "scenario/weather_scenario.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <unistd.h>
#endif

#include <cstdio>
#include <memory>

using namespace qm::receiver;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillmarsh-receiver"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Sends GDL 90 (heartbeat, ownship, traffic, FIS-B uplinks of made-up weather) to 127.0.0.1 as a portable ADS-B receiver would, "
        "with an own aircraft flying a route. Commands on the console or the control port: start, pause, "
        "resume, status, ownship stop|resume, bad-crc|truncate|unescaped|silence|garbage on|off."));
    parser.addHelpOption();
    const QCommandLineOption route({QStringLiteral("route")}, QStringLiteral("Route flown (default \"%1\").").arg(QLatin1StringView(RouteResolver::kDefaultRoute)), QStringLiteral("idents"), QString::fromLatin1(RouteResolver::kDefaultRoute));
    const QCommandLineOption database({QStringLiteral("database")}, QStringLiteral("Aviation database to resolve the route with (quillmarsh.db of the data pack)."), QStringLiteral("file"));
    const QCommandLineOption port({QStringLiteral("port")}, QStringLiteral("UDP port on 127.0.0.1 to send to until a display announces one (default 4000)."), QStringLiteral("port"), QStringLiteral("4000"));
    const QCommandLineOption announcements({QStringLiteral("announcement-port")}, QStringLiteral("Port to hear displays' announcements on, 0 for none (default 63093)."), QStringLiteral("port"), QStringLiteral("63093"));
    const QCommandLineOption control({QStringLiteral("control-port")}, QStringLiteral("TCP port on 127.0.0.1 for commands, 0 for none (default 47130)."), QStringLiteral("port"), QStringLiteral("47130"));
    const QCommandLineOption factor({QStringLiteral("time-factor")}, QStringLiteral("Time acceleration, 1 to 10 (default 1)."), QStringLiteral("factor"), QStringLiteral("1"));
    const QCommandLineOption rate({QStringLiteral("ownship-hz")}, QStringLiteral("Ownship reports per second, 1 to 5 (default 2)."), QStringLiteral("hz"), QStringLiteral("2"));
    const QCommandLineOption startTime({QStringLiteral("start-time")}, QStringLiteral("Simulated UTC at start, ISO 8601 (default now)."), QStringLiteral("time"));
    const QCommandLineOption paused({QStringLiteral("paused")}, QStringLiteral("Stay parked until the start command."));
    const QCommandLineOption altitude({QStringLiteral("cruise-altitude")}, QStringLiteral("Cruise altitude in feet (default 3500)."), QStringLiteral("feet"), QStringLiteral("3500"));
    const QCommandLineOption speed({QStringLiteral("cruise-speed")}, QStringLiteral("Cruise ground speed in knots (default 110)."), QStringLiteral("knots"), QStringLiteral("110"));
    const QCommandLineOption pack({QStringLiteral("pack-dir")}, QStringLiteral("Data pack folder whose stations report the FIS-B weather (default: the region's main airports)."), QStringLiteral("folder"));
    const QCommandLineOption weatherSeed({QStringLiteral("weather-seed")}, QStringLiteral("Seed of the made-up weather, as given to quillmarsh-services (default: the usual day)."), QStringLiteral("seed"));
    const QCommandLineOption noWeather({QStringLiteral("no-fisb")}, QStringLiteral("Send no FIS-B uplinks."));
    parser.addOptions({route, database, port, announcements, control, factor, rate, startTime, paused, altitude, speed, pack, weatherSeed, noWeather});
    parser.process(app);

    QTextStream err(stderr);
    auto number = [&](const QCommandLineOption& option, double low, double high) {
        bool ok = false;
        const double value = parser.value(option).toDouble(&ok);
        if (!ok || value < low || value > high) {
            err << "quillmarsh-receiver: --" << option.names().first() << " must be a number from " << low << " to " << high << "\n";
            err.flush();
            std::exit(2);
        }
        return value;
    };

    ReceiverSimulator::Options options;
    options.port = quint16(number(port, 1, 65535));
    options.announcementPort = quint16(number(announcements, 0, 65535));
    options.controlPort = quint16(number(control, 0, 65535));
    options.timeFactor = number(factor, 1, 10);
    options.ownshipHz = number(rate, 1, 5);
    options.startPaused = parser.isSet(paused);
    if (parser.isSet(startTime)) {
        const QDateTime t = QDateTime::fromString(parser.value(startTime), Qt::ISODate);
        if (!t.isValid()) {
            err << "quillmarsh-receiver: --start-time is not an ISO 8601 time\n";
            return 2;
        }
        options.startTime = t;
    }
    OwnAircraft::Options aircraft;
    aircraft.cruiseAltitudeFt = number(altitude, 1500, 17500);
    aircraft.cruiseSpeedKt = number(speed, 60, 180);

    std::vector<RoutePoint> points;
    try {
        points = RouteResolver::resolve(parser.value(route), parser.value(database));
    } catch (const RouteError& e) {
        err << "quillmarsh-receiver: " << e.what() << "\n";
        return 2;
    }

    // The services' scenario from the same seed, anchored at the same whole hour, gives the same
    // weather the weather API serves.
    std::unique_ptr<qm::services::WeatherScenario> weather;
    if (!parser.isSet(noWeather)) {
        qm::services::WeatherScenario::Options scenario;
        if (parser.isSet(weatherSeed)) {
            bool ok = false;
            scenario.seed = parser.value(weatherSeed).toULongLong(&ok);
            if (!ok) {
                err << "quillmarsh-receiver: --weather-seed wants a whole number\n";
                return 2;
            }
        }
        scenario.start = options.startTime.value_or(QDateTime::currentDateTimeUtc());
        scenario.stations = qm::services::ScenarioStations::load(parser.value(pack), qm::services::ScenarioRegion());
        weather = std::make_unique<qm::services::WeatherScenario>(std::move(scenario));
        options.weather = weather.get();
    }

    ReceiverSimulator simulator(points, aircraft, options);
    QTextStream out(stdout);
    QObject::connect(&simulator, &ReceiverSimulator::phaseChanged, &app, [&out](const QString& phase) {
        out << "Own aircraft: " << phase << Qt::endl;
    });
    QObject::connect(&simulator, &ReceiverSimulator::destinationChanged, &app, [&out](const QHostAddress& a, quint16 p) {
        out << "Sending to " << a.toString() << ":" << p << " (announced)" << Qt::endl;
    });
    if (!simulator.start()) {
        err << "quillmarsh-receiver: " << simulator.error() << "\n";
        return 1;
    }
    QStringList idents;
    for (const RoutePoint& p : points)
        idents << p.ident;
    out << "Receiver simulator: route " << idents.join(QLatin1Char(' ')) << ", sending GDL 90 to 127.0.0.1:" << options.port;
    if (simulator.controlPort())
        out << ", commands on 127.0.0.1:" << simulator.controlPort();
    out << (options.startPaused ? " (parked: type start)" : "") << Qt::endl;
    if (weather)
        out << "FIS-B: " << weather->stations().size()
            << " stations of made-up weather (a demonstration scenario, not real weather, not for navigation)" << Qt::endl;

#ifdef Q_OS_UNIX
    QSocketNotifier console(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&console, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            console.setEnabled(false); // no console (end of input): the control port stays
            return;
        }
        for (const QByteArray& line : QByteArray(buffer, int(n)).split('\n'))
            if (!line.trimmed().isEmpty())
                out << simulator.command(QString::fromUtf8(line)) << Qt::endl;
    });
#endif
    return app.exec();
}
