// quillmarsh-services: the hosted services the application calls, served on 127.0.0.1 for one
// machine. Runs until SIGTERM or SIGINT, then lets the requests in progress finish and stops.
#include "server/services_options.h"
#include "server/services_runner.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    // Blocked before any server thread starts, so that only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillmarsh-services"));
    QString message;
    const auto options = qm::services::ServicesOptions::parse(QCoreApplication::arguments(), &message);
    if (!options) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        return message.startsWith(QLatin1String("Usage")) ? 0 : 2;
    }
    qm::services::ServicesRunner runner(*options);
    if (!runner.start(&message)) {
        std::fprintf(stderr, "quillmarsh-services: %s\n", qPrintable(message));
        return 1;
    }
    const auto ports = runner.ports();
    for (auto it = ports.begin(); it != ports.end(); ++it) {
        std::printf("%s on http://127.0.0.1:%u\n", qPrintable(it.key()), it.value());
    }
    std::printf("quillmarsh-services ready (data in %s)\n", qPrintable(options->dataDir));
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    std::printf("quillmarsh-services stopping\n");
    std::fflush(stdout);
    runner.stop();
    return 0;
}
