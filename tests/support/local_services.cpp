#include "support/local_services.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <csignal>

#include <sys/prctl.h>

namespace qm::test {

void endWithThisProcess(QProcess& process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

LocalServices::~LocalServices() { stop(); }

bool LocalServices::start(const QStringList& extraOptions, QString* output)
{
    m_extraOptions = extraOptions;
    QStringList portOptions{QStringLiteral("--free-ports")};
    if (!m_ports.isEmpty()) {
        portOptions.clear();
        for (auto it = m_ports.begin(); it != m_ports.end(); ++it) {
            portOptions << QStringLiteral("--port") << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
        }
    }
    const QString portsFile = m_dir.filePath(QStringLiteral("ports.json"));
    QFile::remove(portsFile);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    endWithThisProcess(m_process);
    m_process.start(QStringLiteral(QM_SERVICES_PROGRAM),
                    QStringList{QStringLiteral("--data-dir"), m_dir.path(), QStringLiteral("--ports-file"), portsFile} + portOptions + extraOptions);
    QByteArray seen;
    if (m_process.waitForStarted(10'000)) {
        while (!seen.contains("quillmarsh-services ready") && m_process.waitForReadyRead(30'000)) {
            seen += m_process.readAll();
        }
    }
    if (output) {
        *output = QString::fromUtf8(seen);
    }
    QFile ports(portsFile);
    if (!seen.contains("quillmarsh-services ready") || !ports.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QJsonObject json = QJsonDocument::fromJson(ports.readAll()).object();
    for (auto it = json.begin(); it != json.end(); ++it) {
        m_ports.insert(it.key(), it.value().toInt());
    }
    return true;
}

bool LocalServices::restart(QString* output)
{
    stop();
    return start(m_extraOptions, output);
}

void LocalServices::stop()
{
    if (m_process.state() == QProcess::NotRunning) {
        return;
    }
    ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
    if (!m_process.waitForFinished(10'000)) {
        m_process.kill();
        m_process.waitForFinished(5'000);
    }
}

QString LocalServices::url(const QString& service) const { return QStringLiteral("http://127.0.0.1:%1").arg(m_ports.value(service)); }

QString LocalServices::packDir() const { return m_dir.filePath(QStringLiteral("pack")); }

Endpoints LocalServices::endpoints() const
{
    Endpoints endpoints;
    endpoints.authFrontendApi = url(QStringLiteral("auth"));
    endpoints.authPublishableKey = QStringLiteral("pk_test_bG9jYWwucXVpbGxtYXJzaC5zZXJ2aWNlcyQ");
    endpoints.backendUrl = url(QStringLiteral("backend"));
    endpoints.dataHost = url(QStringLiteral("data"));
    endpoints.weatherApiHost = url(QStringLiteral("weather"));
    endpoints.errorTrackingDsn = QStringLiteral("http://public@127.0.0.1:%1/1").arg(m_ports.value(QStringLiteral("errors")));
    endpoints.streetMapTiles = url(QStringLiteral("tiles")) + QStringLiteral("/{z}/{x}/{y}.png");
    endpoints.reachabilityProbeHost = QStringLiteral("localhost");
    return endpoints;
}

QString LocalServices::latestCode(const QString& email) const
{
    const QDir outbox(m_dir.filePath(QStringLiteral("outbox")));
    const QStringList files = outbox.entryList(QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        return {};
    }
    QFile file(outbox.filePath(files.last()));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    static const QRegularExpression line(QStringLiteral("^Code for (.+): (\\d{6})$"));
    const auto match = line.match(QString::fromUtf8(file.readAll()).trimmed());
    return match.hasMatch() && match.captured(1) == email ? match.captured(2) : QString();
}

} // namespace qm::test
