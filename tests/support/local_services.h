#pragma once

#include "core/config/endpoints.h"

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace qm::test {

// Makes the program started by the process end with the test program, even when the test program
// is killed or aborted (its time limit) before it can stop it.
void endWithThisProcess(QProcess& process);

// The real quillmarsh-services, started as a subprocess on free ports with a data folder of its
// own, for tests of the application's clients against it. Stopped (SIGTERM) when destroyed.
class LocalServices {
public:
    LocalServices() = default;
    ~LocalServices();
    LocalServices(const LocalServices&) = delete;
    LocalServices& operator=(const LocalServices&) = delete;

    // Starts the program and waits until it serves; extra options go to it as they are
    // (for example "--token-lifetime", "2"). False, with the program's output, when it did not.
    bool start(const QStringList& extraOptions = {}, QString* output = nullptr);
    void stop();
    // Starts it again after stop(), on the ports and with the data folder of the first start, as a
    // machine whose services went down and came back.
    bool restart(QString* output = nullptr);

    // Endpoints whose every service is this program's.
    Endpoints endpoints() const;
    QString url(const QString& service) const;
    QString dataDir() const { return m_dir.path(); }
    // The folder the data host serves.
    QString packDir() const;
    // The code last "e-mailed" to the address (the newest file in the outbox), or empty.
    QString latestCode(const QString& email) const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QMap<QString, int> m_ports;
    QStringList m_extraOptions;
};

} // namespace qm::test
